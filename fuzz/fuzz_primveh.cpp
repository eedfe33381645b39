// libFuzzer target for the template-object reader: the input is a template
// file, written to a temporary file and read by the game's own loader (so a
// packed input is unpacked as at start-up); whatever it loads is copied into
// the world arrays template by template.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "enginprim.h"
#include "engintxtr.h"
#include "memory_table.h"

namespace {

// Sizes `v` to `n` value-initialised elements and points the engine's global at its storage, so
// `v` must not be resized or destroyed while that pointer is in use. A `row` of 0 or more also
// records buffer and count in `mem_game`: the call for `prim_objects` leaves N at 60 in its row. A
// row of -1 skips that step.
template <typename T, typename P>
void give(std::vector<T> &v, P *&ptr, size_t n, int row)
{
    v.assign(n, T{});
    ptr = v.data();
    if (row >= 0) {
        mem_game[row].Buffer = v.data();
        mem_game[row].N = (uint32_t)n;
    }
}

// Owns the storage behind the engine's global pointers. Each limit set in the constructor repeats
// the count given to `give` just before it or, for the two prim face limits, a few lines up;
// change both together.
struct Arrays {
    std::vector<FloorTexture> textures, prim_tex;
    std::vector<FaceTexture> face_tex, prim_ftex;
    std::vector<ObjectPoint> points, prim_points;
    std::vector<ObjectFace3> faces3, prim_faces3;
    std::vector<ObjectFace4> faces4, prim_faces4;
    std::vector<Object> objects, prim_objs;
    std::vector<Normal> normals;
    std::vector<AnimTmap> anims;
    Arrays()
    {
        give(textures, game_textures, 4512, MemG_TEXTURES);
        game_textures_limit = 4512;
        give(face_tex, game_face_textures, 4000, -1);
        face_textures_limit = 4000;
        give(points, game_object_points, 20000, -1);
        game_object_points_limit = 20000;
        give(faces3, game_object_faces3, 15000, -1);
        game_object_faces3_limit = 15000;
        give(faces4, game_object_faces4, 10000, -1);
        game_object_faces4_limit = 10000;
        give(objects, game_objects, 2000, -1);
        game_objects_limit = 2000;
        give(normals, game_normals, 10000, -1);
        game_normals_limit = 10000;
        give(anims, game_anim_tmaps, 66, -1);
        game_anim_tmaps_limit = 66;
        give(prim_tex, prim4_textures, 1200, MemG_PRIM4_TEXTURES);
        give(prim_ftex, prim_face_textures, 500, MemG_PRIM_FACE_TEXTURES);
        give(prim_points, prim_object_points, 2000, MemG_PRIM_OBJECT_POINTS);
        give(prim_faces3, prim_object_faces3, 800, MemG_PRIM_OBJECT_FACES3);
        give(prim_faces4, prim_object_faces4, 1300, MemG_PRIM_OBJECT_FACES4);
        prim_object_faces3_limit = 800;
        prim_object_faces4_limit = 1300;
        give(prim_objs, prim_objects, 60, MemG_PRIM_OBJECTS);
    }
};

// The file the input is written to, in a directory of its own.
const std::string &input_file()
{
    static std::string name;
    if (name.empty()) {
        // A writable array, since mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/kv_fuzz_primveh_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            std::abort();
        name = std::string(tmpl) + "/primveh.obj";
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and kept for the whole process, so later inputs reset only the
    // counters and `word_19CB58`, not the array contents.
    static Arrays arrays;
    // Mode "wb" truncates, so a short input keeps no tail of a longer one before it.
    FILE *f = std::fopen(input_file().c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    // Closing flushes the buffered bytes before the loader opens the same path.
    std::fclose(f);
    next_prim_object = 0;
    // Counting starts at 1 here, unlike the templates, which start at 0.
    next_object = next_object_point = next_object_face3 = next_object_face4 = 1;
    next_normal = next_face_texture = next_floor_texture = 1;
    next_anim_tmap = ANIM_TMAP_FIRST_ANIMATED;
    for (u16 &w : word_19CB58)
        w = 0;
    if (read_primveh_obj(input_file().c_str()) != 1)
        return 0;
    for (int t = 0; t < next_prim_object; t++) {
        u16 o = copy_prim_obj_to_game_object(100, 100, (s16)t, AltHeight(0));
        // An index of 0 means no object to shift.
        if (o != 0)
            unkn_object_shift_03(o);
    }
    animate_textures();
    return 0;
}
