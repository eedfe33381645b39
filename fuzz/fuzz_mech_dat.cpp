// libFuzzer target for the mech animation library: the input is read as
// "data/mech.dat" (and once more cut one byte short, which must be refused);
// when accepted, a bare twelve-part skeleton runs each of the first eight
// animations on both tracks for 100 turns, posed and walked every turn.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lvfiles_map.h"
#include "vehmech.h"

namespace {

constexpr u32 FUZZ_TURNS = 100;

void build_bare_skeleton(void)
{
    static const s8 children[MECH_SKELETON_PARTS][4] = {{1, 6, 11, -1}, {2, 4, -1, -1}, {3, -1, -1, -1},
        {-1, -1, -1, -1}, {5, -1, -1, -1}, {-1, -1, -1, -1}, {7, 8, 9, 10}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
        {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    static const u16 slots[MECH_SKELETON_PARTS] = {0, 1, 3, 5, 4, 6, 2, 7, 8, 9, 10, 11};
    Mech &m = unkn_mech_arr3[0];
    m.RootPart = &unkn_mech_arr4[0];
    m.FirstPart = 0;
    m.PartCount = MECH_SKELETON_PARTS;
    for (int k = 0; k < 9; k++)
        m.Matrix[k] = (k % 4 == 0) ? 16384 : 0;
    for (int k = 0; k < MECH_SKELETON_PARTS; k++) {
        MechPart &p = unkn_mech_arr4[k];
        p.PoseSlot = slots[k];
        p.Joint[1] = -40 * k;
        for (int c = 0; c < 4 && children[k][c] >= 0; c++)
            p.Child[p.ChildCount++] = &unkn_mech_arr4[children[k][c]];
    }
    unkn_mech_var10 = MECH_SKELETON_PARTS;
    unkn_mech_var11 = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<u8> block(mech_data_size());
    unkn_mech_stct7 = block.data();
    init_mech();
    mech_unkn_func_02();
    const std::span<const u8> input(data, size);
    if (size >= (size_t)MECH_DAT_SIZE && mech_dat_parse(input.first(MECH_DAT_SIZE - 1), "data/mech.dat") != 0)
        std::abort();
    if (mech_dat_parse(input, "data/mech.dat") != 1)
        return 0;
    build_bare_skeleton();
    const MechPoint pos = {4096, EighthHeight(600), 4096};
    for (u32 anim = 0; anim < 8; anim++) {
        ASM_mech_unkn_func_05(0, 0, anim);
        ASM_mech_unkn_func_05(0, 1, 7 - anim);
        for (u32 t = 0; t < FUZZ_TURNS; t++) {
            mech_unkn_func_08(0);
            mech_unkn_func_11(unkn_mech_arr3[0].RootPart, pos, unkn_mech_arr3[0].Matrix);
        }
    }
    return 0;
}
