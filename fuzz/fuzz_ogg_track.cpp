// libFuzzer target for the Ogg track stream: the input is written as a track
// file, opened by ogg_vorbis_stream_open and played for a few refill ticks
// over the recording OpenAL stand-in (our checks and buffer handling around
// libvorbisfile).
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "../tests/support/fake_al.h"
#include "ail.h"
#include "oggvorbis.h"

namespace {

constexpr int TICKS = 12;

OggVorbisStream *stream_once()
{
    static OggVorbisStream stream;
    static bool made = false;
    if (!made) {
        fake_al_install();
        AIL_startup();
        fake_al.RecordPieces = false;
        made = ogg_vorbis_stream_init(&stream) == 1;
        if (!made)
            return nullptr;
    }
    return &stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    OggVorbisStream *stream = stream_once();
    if (stream == nullptr)
        return 0;
    static const std::string path = "/tmp/fuzz_ogg_track_" + std::to_string(getpid()) + ".ogg";
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    ogg_vorbis_stream_open(stream, path.c_str());
    ogg_vorbis_stream_play(stream);
    for (int i = 0; i < TICKS; i++) {
        ogg_vorbis_stream_update(stream);
        fake_al_process(stream->source, 1);
    }
    ogg_vorbis_stream_stop(stream);
    ogg_vorbis_stream_clear(stream);
    return 0;
}
