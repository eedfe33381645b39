// The movie decoder's memory and files. Its blocks come one after another out
// of the scratch memory, 16-byte aligned, and are all given back at once after
// each movie; its files are read through the game's DOS-style calls.
#include "linksmk.h"

#include <cstdint>

#include "dos.h"
#include "gameloop.h"
#include "lqlog.h"
#include "memory_table.h"
#include "qvsmack.h"
#include "smack.h"
#include "sound.h"

s32 smack_malloc_used_tot = 0;

void *opti_smack_malloc(u32 size)
{
    // Sizes are summed in 64 bits; a size that reads negative as s32 is refused.
    if ((s32)size < 0 || scratch_malloc_mem == nullptr)
        return nullptr;
    // Aligned in memory, whatever the alignment of the scratch memory itself.
    const uintptr_t base = (uintptr_t)scratch_malloc_mem;
    u64 start = (u64)((((base + (uintptr_t)smack_malloc_used_tot) + 15) & ~(uintptr_t)15) - base);
    if (start + size >= scratch_malloc_size) {
        LqErrorLog("KRVN: %s: Movie memory exhausted: %u bytes wanted, %ld of %lu used\n", __func__, (unsigned)size,
                   (long)smack_malloc_used_tot, (unsigned long)scratch_malloc_size);
        return nullptr;
    }
    smack_malloc_used_tot = (s32)(start + size);
    return scratch_malloc_mem + start;
}

void opti_smack_mfree(void *pointer) { (void)pointer; }

void smack_malloc_free_all() { smack_malloc_used_tot = 0; }

s32 AIL_lowfopen(const char *name, s32 mode) { return dos_low_level_open(name, 0, mode); }

u32 AIL_fread(s32 file, void *buffer, s32 ignored, u32 size, u32 *read_count)
{
    u32 count = 0;
    dos_low_level_read(file, buffer, ignored, size, &count);
    if (read_count)
        *read_count = count;
    return count;
}

s32 AIL_lowfseekcur(s32 file, s32 offset) { return dos_low_level_seek_relative(file, offset); }
s32 AIL_lowfseekbegin(s32 file, s32 offset) { return dos_low_level_seek(file, offset); }
void AIL_lowfclose(s32 file) { dos_low_level_close(file); }

namespace {
u32 smack_read(s32 file, void *buffer, u32 size) { return AIL_fread(file, buffer, 0, size, nullptr); }
} // namespace

void smack_malloc_setup()
{
    smack_malloc_free_all();
    set_smack_malloc(opti_smack_malloc);
    set_smack_free(opti_smack_mfree);
    smack_file_hooks = {AIL_lowfopen, smack_read, AIL_lowfseekcur, AIL_lowfseekbegin, AIL_lowfclose};
    smack_pump = game_hacky_update;
}
