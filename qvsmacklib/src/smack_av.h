// FFmpeg's entry points that the Smacker decoder calls, looked up in FFmpeg's
// shared libraries when the first movie opens: a game that shows no movie
// never maps them. The records' layouts are those of the headers the game is
// built with, so the libraries are opened by the major versions of those
// headers.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "lqtypes.h"

enum SmackAvLibrary {
    SMACK_AV_UTIL = 0,
    SMACK_AV_CODEC = 1,
    SMACK_AV_FORMAT = 2,
    SMACK_AV_LIBRARIES = 3,
};

#define SMACK_AV_CALLS(X)                                                                                              \
    X(SMACK_AV_UTIL, av_log_set_level)                                                                                 \
    X(SMACK_AV_UTIL, av_malloc)                                                                                        \
    X(SMACK_AV_UTIL, av_free)                                                                                          \
    X(SMACK_AV_UTIL, av_freep)                                                                                         \
    X(SMACK_AV_UTIL, av_frame_alloc)                                                                                   \
    X(SMACK_AV_UTIL, av_frame_free)                                                                                    \
    X(SMACK_AV_UTIL, av_frame_unref)                                                                                   \
    X(SMACK_AV_UTIL, av_frame_move_ref)                                                                                \
    X(SMACK_AV_UTIL, av_sample_fmt_is_planar)                                                                          \
    X(SMACK_AV_UTIL, av_samples_get_buffer_size)                                                                       \
    X(SMACK_AV_CODEC, avcodec_find_decoder)                                                                            \
    X(SMACK_AV_CODEC, avcodec_alloc_context3)                                                                          \
    X(SMACK_AV_CODEC, avcodec_free_context)                                                                            \
    X(SMACK_AV_CODEC, avcodec_parameters_to_context)                                                                   \
    X(SMACK_AV_CODEC, avcodec_open2)                                                                                   \
    X(SMACK_AV_CODEC, avcodec_send_packet)                                                                             \
    X(SMACK_AV_CODEC, avcodec_receive_frame)                                                                           \
    X(SMACK_AV_CODEC, av_packet_alloc)                                                                                 \
    X(SMACK_AV_CODEC, av_packet_free)                                                                                  \
    X(SMACK_AV_CODEC, av_packet_move_ref)                                                                              \
    X(SMACK_AV_CODEC, av_packet_unref)                                                                                 \
    X(SMACK_AV_FORMAT, avio_alloc_context)                                                                             \
    X(SMACK_AV_FORMAT, avio_context_free)                                                                              \
    X(SMACK_AV_FORMAT, avformat_alloc_context)                                                                         \
    X(SMACK_AV_FORMAT, av_find_input_format)                                                                           \
    X(SMACK_AV_FORMAT, avformat_open_input)                                                                            \
    X(SMACK_AV_FORMAT, avformat_close_input)                                                                           \
    X(SMACK_AV_FORMAT, av_read_frame)

struct SmackAvCalls {
#define SMACK_AV_FIELD(lib, name) decltype(&::name) name;
    SMACK_AV_CALLS(SMACK_AV_FIELD)
#undef SMACK_AV_FIELD
};
extern SmackAvCalls smack_av;

// The libraries' file names, by SmackAvLibrary; the defaults carry the
// headers' major versions.
extern const char *smack_av_library_names[SMACK_AV_LIBRARIES];

// Loads the libraries and their entry points at the first call; 1 when they
// are ready, 0 when a library or an entry point is missing (logged once, and
// every later call gives 0 until `smack_av_forget`).
s32 smack_av_load(void);
// Forgets the load, failed or not, so that the next movie looks the
// libraries and entry points up again; the libraries stay open.
void smack_av_forget(void);
// Non-zero once the libraries are loaded.
s32 smack_av_loaded(void);
