// The Smacker decoder over FFmpeg. The movie record, its track records and
// rings come from RADMALLOC; FFmpeg keeps its own memory behind the adapter's
// handles, which release it whatever way the movie ends.
#include "smack.h"

#include <chrono>
#include <cstring>

#include "lqlog.h"
#include "smack_av.h"

// Plays Smacker files through FFmpeg, reading them by the file hooks and keeping one frame decoded
// ahead. SMACKOPEN checks the header, sets up the demuxer, decoders and sound rings, and calls
// read_ahead, which keeps the next picture and its sound packets in the SmackDecoder. SMACKDOFRAME
// then draws that picture and moves the sound into the rings, SMACKNEXTFRAME reads the following
// frame, and SMACKWAIT compares the timer with the time it is due. The allocator and file hooks
// are globals that must be set before SMACKOPEN, and SMACKCLOSE releases what it built.
void *(*smack_malloc)(u32 size) = nullptr;
void (*smack_free)(void *pointer) = nullptr;

void set_smack_malloc(void *(*fn)(u32 size)) { smack_malloc = fn; }
void set_smack_free(void (*fn)(void *pointer)) { smack_free = fn; }
SmackFileHooks smack_file_hooks = {};
u32 simspeed = 0;

s32 (*LowSoundOpenAddr)(u32 flags, SmackSndTrack *track) = nullptr;
void (*LowSoundCloseAddr)(SmackSndTrack *track) = nullptr;
u32 (*LowSoundPlayedAddr)(SmackSndTrack *track) = nullptr;
void (*LowSoundPurgeAddr)(SmackSndTrack *track) = nullptr;
void (*LowSoundOffAddr)(SmackSndTrack *track) = nullptr;
void (*LowSoundOnAddr)(SmackSndTrack *track) = nullptr;
void (*LowSoundCheckAddr)(void) = nullptr;
void (*LowSoundVolPanAddr)(u32 pan, u32 volume, SmackSndTrack *track) = nullptr;
// Only the set-up hook has a default, and that default installs the read and done hooks at each
// open. A different timer must therefore replace the set-up hook, or its other two are
// overwritten.
void (*SmackTimerSetupAddr)(void) = DEFSMACKTIMERSETUP;
s32 (*SmackTimerReadAddr)(void) = nullptr;
void (*SmackTimerDoneAddr)(void) = nullptr;

namespace {

// The fields used end at byte 100, with the last track's rate word at 72 + 4 * 6.
const u32 HEADER_SIZE = 104;
const u32 IO_BUFFER = 4096;

s64 monotonic_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Added to the clock by the default timer, so that its readings start at 0 and do not go back.
s64 timeradjust = 0;
s64 lasttimerread = 0;

// Reads little-endian at any alignment: the bytes 40 01 00 00 (hex) give 320.
u32 rd32(const u8 *at) { return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24; }

// FFmpeg's handles, freed by their destructors.
struct IoHandle {
    AVIOContext *io = nullptr;
    ~IoHandle()
    {
        if (io) {
            // avio_context_free leaves the buffer alone, so it is freed first. It is taken from
            // the context because FFmpeg may have replaced the one it was given.
            smack_av.av_freep(&io->buffer);
            smack_av.avio_context_free(&io);
        }
    }
};
struct FormatHandle {
    AVFormatContext *fmt = nullptr;
    ~FormatHandle()
    {
        // With custom I/O, closing the input does not free the I/O context, which stays with
        // IoHandle.
        if (fmt)
            smack_av.avformat_close_input(&fmt);
    }
};
struct CodecHandle {
    AVCodecContext *ctx = nullptr;
    ~CodecHandle()
    {
        if (ctx)
            smack_av.avcodec_free_context(&ctx);
    }
};
struct PacketHandle {
    AVPacket *pkt = nullptr;
    ~PacketHandle()
    {
        if (pkt)
            smack_av.av_packet_free(&pkt);
    }
};
struct FrameHandle {
    AVFrame *frame = nullptr;
    ~FrameHandle()
    {
        if (frame)
            smack_av.av_frame_free(&frame);
    }
};
struct FileHandle {
    // 0 is a valid descriptor, so -1 stands for no file.
    s32 fd = -1;
    ~FileHandle()
    {
        if (fd >= 0 && smack_file_hooks.close)
            smack_file_hooks.close(fd);
    }
};

} // namespace

// Members are destroyed in reverse order of declaration: the codecs and the format go before the
// I/O context, and that before the file it reads.
struct SmackDecoder {
    FileHandle file;   // declared first: closed last
    IoHandle io;
    FormatHandle format;
    CodecHandle video;
    CodecHandle audio[SMACK_TRACKS];
    // Has no initial value of its own; SMACKOPEN fills it with -1 before any stream is looked at.
    s32 stream_track[1 + SMACK_TRACKS]; // stream index -> track, -1 none
    s32 video_stream = -1;
    PacketHandle packet;
    // The current frame is read and its picture decoded one step ahead (at
    // the open and at each next-frame step), so that its palette is known
    // before the frame is drawn; the sound read with it waits here until
    // the frame is drawn.
    PacketHandle deferred[SMACK_TRACKS];
    // The first deferred_count packets hold data. The packets themselves are allocated once at the
    // open and reused for every frame.
    s32 deferred_count = 0;
    FrameHandle ahead;
    s32 ahead_ready = 0;
    // Scratch output for the picture and sound decoders alike, left empty after each use.
    FrameHandle frame;
    // The file position as FFmpeg sees it, kept by io_read and io_seek to work out relative seeks.
    s64 pos = 0;
};

namespace {

int io_read(void *opaque, u8 *buf, int size)
{
    SmackDecoder *dec = (SmackDecoder *)opaque;
    u32 got = smack_file_hooks.read(dec->file.fd, buf, (u32)size);
    // The read hook gives 0 for an error as well as for the end, so both end the stream here.
    if (got == 0)
        return AVERROR_EOF;
    dec->pos += got;
    return (int)got;
}

s64 io_seek(void *opaque, s64 offset, int whence)
{
    SmackDecoder *dec = (SmackDecoder *)opaque;
    // FFmpeg asks for the file's size this way; -1 tells it that the size is not known.
    if (whence & AVSEEK_SIZE)
        return -1;
    whence &= ~AVSEEK_FORCE;
    s64 target;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = dec->pos + offset;
    else
        return -1;
    // The hook takes a signed 32-bit offset, so a target beyond that range is refused instead of
    // being cut.
    if (target < 0 || target > 0x7fffffff)
        return -1;
    s32 now = smack_file_hooks.seek_begin(dec->file.fd, (s32)target);
    if (now != (s32)target)
        return -1;
    dec->pos = target;
    return target;
}

// Appends PCM to the track's ring; what does not fit is dropped.
void ring_put(SmackSndTrack *track, const u8 *data, u32 size)
{
    // Room is worked out from pending, not from the two pointers, because equal pointers can mean
    // an empty ring or a full one. With 900 of 1000 bytes pending, 300 new bytes store only their
    // first 100.
    u32 room = (u32)(track->ring_end - track->ring_start) - track->pending;
    if (size > room)
        size = room;
    for (u32 i = 0; i < size; i++) {
        *track->ring_write++ = data[i];
        // Wrapping at once keeps ring_write always on a byte inside the ring.
        if (track->ring_write == track->ring_end)
            track->ring_write = track->ring_start;
    }
    track->pending += size;
}

void take_audio(SmackMovie *movie, s32 track_no, AVPacket *pkt)
{
    SmackDecoder *dec = movie->Dec;
    SmackSndTrack *track = movie->Tracks[track_no];
    AVCodecContext *ctx = dec->audio[track_no].ctx;
    // Streams whose track was not wanted or was dropped still deliver packets, which end here.
    if (!track || !ctx)
        return;
    if (smack_av.avcodec_send_packet(ctx, pkt) < 0)
        return;
    AVFrame *frame = dec->frame.frame;
    while (smack_av.avcodec_receive_frame(ctx, frame) == 0) {
        // The last argument, 1, asks for the size without alignment padding, so no filler bytes
        // reach the ring.
        s32 bytes = smack_av.av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                               (AVSampleFormat)frame->format, 1);
        // Planar sound keeps each channel in its own plane, while the ring takes interleaved
        // samples from data[0] only.
        if (bytes > 0 && !smack_av.av_sample_fmt_is_planar((AVSampleFormat)frame->format))
            ring_put(track, frame->data[0], (u32)bytes);
        smack_av.av_frame_unref(frame);
    }
}

void take_palette(SmackMovie *movie, const AVFrame *frame)
{
    // For paletted pictures FFmpeg puts 256 32-bit colours in the second plane, with red in bits
    // 16 to 23. Dropping the low two bits turns 255 into 63.
    const u32 *pal = (const u32 *)frame->data[1];
    if (!pal)
        return;
    u8 old[768];
    std::memcpy(old, movie->Palette, sizeof(old));
    for (u32 i = 0; i < 256; i++) {
        movie->Palette[i * 3 + 0] = (u8)(((pal[i] >> 16) & 0xff) >> 2);
        movie->Palette[i * 3 + 1] = (u8)(((pal[i] >> 8) & 0xff) >> 2);
        movie->Palette[i * 3 + 2] = (u8)((pal[i] & 0xff) >> 2);
    }
    movie->NewPalette = std::memcmp(old, movie->Palette, sizeof(old)) != 0;
}

void copy_frame(SmackMovie *movie, const AVFrame *frame)
{
    if (!movie->Buffer)
        return;
    // Rows and columns outside the buffer are left out.
    s64 x0 = movie->Left, y0 = movie->Top;
    // cx0 and cx1 bound the visible source columns. With Left at -80, a width of 800 and a Pitch
    // of 640 they are 80 and 720, so 640 bytes land at buffer column 0. Pitch thus serves as the
    // clipping width too.
    s64 cx0 = x0 < 0 ? -x0 : 0;
    s64 cx1 = (s64)movie->Width;
    if (x0 + cx1 > (s64)movie->Pitch)
        cx1 = (s64)movie->Pitch - x0;
    if (cx1 <= cx0)
        return;
    for (u32 y = 0; y < movie->Height && (s32)y < frame->height; y++) {
        s64 dy = y0 + y;
        if (dy < 0 || dy >= (s64)movie->BufHeight)
            continue;
        // FFmpeg's rows may be padded, so the source steps by linesize and not by the movie's
        // width.
        const u8 *src = frame->data[0] + (s64)y * frame->linesize[0];
        std::memcpy(movie->Buffer + dy * movie->Pitch + x0 + cx0, src + cx0, (size_t)(cx1 - cx0));
    }
}

// The smk demuxer's own checks are FFmpeg's; these keep the record's values
// within what the player and the sound hooks compute with.
SmackMovie *refuse_closed(const char *name, const char *why)
{
    LqErrorLog("Smack: SMACKOPEN: movie \"%s\" refused: %s\n", name, why);
    return nullptr;
}

// The open step's failures before the movie record exists also end the
// timer use it started (closing the record does otherwise).
SmackMovie *refuse(const char *name, const char *why)
{
    SmackTimerDone();
    return refuse_closed(name, why);
}

// Opens FFmpeg's smk demuxer on the movie file, from its first byte.
const char *open_demuxer(SmackDecoder *dec, const char *name)
{
    // A rewind comes here with the file already read, so the position is set back and pos with it.
    // The result is null on success, otherwise the reason for the log.
    if (smack_file_hooks.seek_begin(dec->file.fd, 0) != 0)
        return "cannot read";
    dec->pos = 0;
    u8 *iobuf = (u8 *)smack_av.av_malloc(IO_BUFFER);
    if (iobuf)
        dec->io.io = smack_av.avio_alloc_context(iobuf, IO_BUFFER, 0, dec, io_read, nullptr, io_seek);
    // Until the I/O context exists the buffer belongs to this function and is freed here;
    // afterwards it is released through the context.
    if (!dec->io.io) {
        smack_av.av_free(iobuf);
        return "cannot read";
    }
    dec->format.fmt = smack_av.avformat_alloc_context();
    if (!dec->format.fmt)
        return "no memory";
    dec->format.fmt->pb = dec->io.io;
    dec->format.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat *smk = smack_av.av_find_input_format("smk");
    // Naming the smk format skips FFmpeg's probing. On failure avformat_open_input frees the
    // context and clears the pointer, so the handle has nothing left to close.
    if (!smk || smack_av.avformat_open_input(&dec->format.fmt, name, smk, nullptr) < 0)
        return "demuxer refused the file";
    return nullptr;
}

const char *open_video(SmackDecoder *dec)
{
    // Also run after a rewind, where the stream number found at the open is applied to a newly
    // opened format context.
    if (dec->video_stream < 0 || (u32)dec->video_stream >= dec->format.fmt->nb_streams)
        return "no picture stream";
    AVCodecParameters *par = dec->format.fmt->streams[dec->video_stream]->codecpar;
    const AVCodec *codec = smack_av.avcodec_find_decoder(par->codec_id);
    dec->video.ctx = codec ? smack_av.avcodec_alloc_context3(codec) : nullptr;
    if (!dec->video.ctx || smack_av.avcodec_parameters_to_context(dec->video.ctx, par) < 0 ||
        smack_av.avcodec_open2(dec->video.ctx, codec, nullptr) < 0)
        return "picture decoder refused the file";
    return nullptr;
}

// Empties the waiting packets and the picture but keeps the packet and frame objects for the next
// read.
void drop_read_ahead(SmackDecoder *dec)
{
    for (s32 i = 0; i < dec->deferred_count; i++)
        smack_av.av_packet_unref(dec->deferred[i].pkt);
    dec->deferred_count = 0;
    if (dec->ahead_ready)
        smack_av.av_frame_unref(dec->ahead.frame);
    dec->ahead_ready = 0;
}

// Reads the current frame: its sound is kept back for the drawing step, its
// picture is decoded and its palette becomes the movie's. The end of the
// data marks the movie ended and its sound delivered.
void read_ahead(SmackMovie *movie)
{
    SmackDecoder *dec = movie->Dec;
    drop_read_ahead(dec);
    // Reads up to and including one picture packet, setting aside the sound packets met on the
    // way. Once the movie has ended nothing is read, which leaves no picture ready and makes
    // SMACKDOFRAME return -1.
    while (!movie->Ended) {
        AVPacket *pkt = dec->packet.pkt;
        // Any read failure counts as the end of the data, not only a proper end of file.
        if (smack_av.av_read_frame(dec->format.fmt, pkt) < 0) {
            movie->Ended = 1;
            for (SmackSndTrack *track : movie->Tracks)
                if (track)
                    track->last_delivered = 1;
            break;
        }
        s32 s = pkt->stream_index;
        if (s == dec->video_stream) {
            if (smack_av.avcodec_send_packet(dec->video.ctx, pkt) == 0) {
                AVFrame *frame = dec->frame.frame;
                while (smack_av.avcodec_receive_frame(dec->video.ctx, frame) == 0) {
                    // Should the decoder return several pictures for one packet, the last one
                    // stays. The held picture is released first because av_frame_move_ref does not
                    // release what its target holds.
                    if (dec->ahead_ready)
                        smack_av.av_frame_unref(dec->ahead.frame);
                    smack_av.av_frame_move_ref(dec->ahead.frame, frame);
                    dec->ahead_ready = 1;
                }
            }
            smack_av.av_packet_unref(pkt);
            if (dec->ahead_ready)
                take_palette(movie, dec->ahead.frame);
            break;
        }
        if (s >= 0 && s < 1 + SMACK_TRACKS && dec->stream_track[s] >= 0) {
            // Moving the packet leaves pkt blank, so the unref below does nothing for it. When all
            // the waiting places are taken, the sound goes to its ring at once.
            if (dec->deferred_count < SMACK_TRACKS)
                smack_av.av_packet_move_ref(dec->deferred[dec->deferred_count++].pkt, pkt);
            else
                take_audio(movie, dec->stream_track[s], pkt);
        }
        smack_av.av_packet_unref(pkt);
    }
}

// Back to the first frame after the last: the demuxer and the picture
// decoder start again from the file's first byte, and the clock goes on.
void rewind_movie(SmackMovie *movie)
{
    SmackDecoder *dec = movie->Dec;
    drop_read_ahead(dec);
    // The format context is closed before the I/O context it reads through. The sound decoders and
    // their rings stay as they are.
    smack_av.avcodec_free_context(&dec->video.ctx);
    smack_av.avformat_close_input(&dec->format.fmt);
    if (dec->io.io) {
        smack_av.av_freep(&dec->io.io->buffer);
        smack_av.avio_context_free(&dec->io.io);
    }
    // The start moves on by one whole run, so frame 0 is due exactly when the frame after the last
    // would have been: 150 frames of 100000 microseconds add 15000 ms.
    movie->StartTime += (s32)((s64)movie->Frames * movie->FrameUs / 1000);
    movie->FrameNum = 0;
    const char *why = open_demuxer(dec, movie->Name);
    if (!why)
        why = open_video(dec);
    // The read-ahead is already empty here, so with Ended set the next SMACKDOFRAME returns -1 and
    // a looping player stops.
    if (why) {
        LqErrorLog("Smack: %s: movie \"%s\" cannot start again: %s\n", __func__, movie->Name, why);
        movie->Ended = 1;
        return;
    }
    read_ahead(movie);
}

} // namespace

// Gives null for sizes of zero or below and while no allocator is set.
void *RADMALLOC(s32 size)
{
    if (size == 0 || size == -1 || !smack_malloc)
        return nullptr;
    if (size < 0)
        return nullptr;
    return smack_malloc((u32)size);
}

void RADFREE(void *pointer)
{
    if (smack_free)
        smack_free(pointer);
}

void *smkmalloc(SmackMovie *movie, s32 size)
{
    void *p = RADMALLOC(size);
    if (p != nullptr) {
        movie->MemUsed += (u32)size;
        if (movie->MemUsed > movie->MemPeak)
            movie->MemPeak = movie->MemUsed;
    }
    return p;
}

// The size must be the one given to smkmalloc, or the totals drift. MemUsed stops at 0 instead of
// wrapping round.
void smkmfree(SmackMovie *movie, void *pointer, s32 size)
{
    if (pointer == nullptr)
        return;
    RADFREE(pointer);
    movie->MemUsed = (u32)size < movie->MemUsed ? movie->MemUsed - (u32)size : 0;
}

void SMACKSIMULATE(u32 rate) { simspeed = rate; }
u32 SmackGetSizeTables(void) { return 29800; }

void SmackTimerSetup(void)
{
    if (SmackTimerSetupAddr)
        SmackTimerSetupAddr();
}

// Without a read hook this is the raw monotonic clock, cut to 32 bits.
s32 SmackTimerRead(void) { return SmackTimerReadAddr ? SmackTimerReadAddr() : (s32)monotonic_ms(); }

void SmackTimerDone(void)
{
    if (SmackTimerDoneAddr)
        SmackTimerDoneAddr();
}

// The default timer counts monotonic milliseconds from its set-up.
void DEFSMACKTIMERSETUP(void)
{
    SmackTimerReadAddr = DEFSMACKTIMERREAD;
    SmackTimerDoneAddr = DEFSMACKTIMERDONE;
    lasttimerread = monotonic_ms();
    timeradjust = -lasttimerread;
}

s32 DEFSMACKTIMERREAD(void)
{
    s64 now = monotonic_ms();
    // If the clock steps back, the step is added to the adjustment and the reading stands still.
    // Set up at 5000 and last read at 5040, a clock of 5010 changes the adjustment from -5000 to
    // -4970 and still gives 40.
    if (now < lasttimerread)
        timeradjust += lasttimerread - now;
    lasttimerread = now;
    return (s32)(now + timeradjust);
}

void DEFSMACKTIMERDONE(void) {}

u8 *SMACKWRAPCOPY(u32 length, u8 *ring_end, u8 *ring_start, u8 *read, u8 *destination)
{
    u32 to_end = (u32)(ring_end - read);
    // A copy that ends exactly at the ring's end also wraps, so the returned position is
    // ring_start and not one past the last byte. From 10 bytes before the end, 30 bytes are copied
    // as 10 and 20. It wraps only once, so length must not exceed the ring's size.
    if (length >= to_end) {
        if (to_end)
            std::memcpy(destination, read, to_end);
        destination += to_end;
        length -= to_end;
        read = ring_start;
    }
    std::memcpy(destination, read, length);
    return read + length;
}

SmackMovie *SMACKOPEN(s32 extra_buf, u32 flags, const char *name)
{
    (void)extra_buf;
    SmackTimerSetup();
    if (!smack_file_hooks.open || !smack_file_hooks.read || !smack_file_hooks.seek_begin)
        return refuse(name, "no file hooks");
    u8 header[HEADER_SIZE];
    {
        // The block closes the probing descriptor before the demuxer opens its own, also when the
        // header turns out too short.
        FileHandle probe;
        probe.fd = smack_file_hooks.open(name, 0);
        if (probe.fd < 0) {
            // A movie the installation lacks is skipped; the game goes on.
            LqWarnLog("Smack: %s: movie \"%s\" cannot be opened\n", __func__, name);
            SmackTimerDone();
            return nullptr;
        }
        if (smack_file_hooks.read(probe.fd, header, HEADER_SIZE) != HEADER_SIZE)
            return refuse(name, "header truncated");
    }
    if (std::memcmp(header, "SMK2", 4) != 0)
        return refuse(name, "not SMK2");
    u32 width = rd32(header + 4), height = rd32(header + 8), frames = rd32(header + 12);
    s32 rate = (s32)rd32(header + 16);
    if (width == 0 || height == 0 || width > SMACK_MAX_SIDE || height > SMACK_MAX_SIDE)
        return refuse(name, "picture size out of range");
    if (frames == 0 || frames > SMACK_MAX_FRAMES)
        return refuse(name, "frame count out of range");
    // Rate: above 0 milliseconds per frame, below 0 tens of microseconds.
    s64 us = rate > 0 ? (s64)rate * 1000 : rate < 0 ? -(s64)rate / 100 : 100000;
    // A rate of 66 gives 66000 microseconds, and a rate of 0 is taken as 100000. No frame may last
    // longer than ten seconds.
    if (us <= 0 || us > 10000000)
        return refuse(name, "frame rate out of range");

    // FFmpeg is mapped only now, for a movie that is there and looks whole.
    if (!smack_av_load()) {
        // smack_av_load logs its own failure, so only the timer has to be ended here.
        SmackTimerDone();
        return nullptr;
    }
    // FFmpeg's own remarks stay quiet; refusals get a line of ours below.
    smack_av.av_log_set_level(AV_LOG_QUIET);
    SmackMovie *movie = (SmackMovie *)RADMALLOC(sizeof(SmackMovie));
    if (!movie)
        return refuse(name, "no memory");
    // Zeroing leaves Tracks and Buffer null: SMACKCLOSE can run at any later point of the open,
    // and copy_frame draws nothing before SMACKTOBUFFER. The record counts itself in the totals
    // because smkmalloc needs a record to count in.
    std::memset(movie, 0, sizeof(*movie));
    movie->MemUsed = movie->MemPeak = (u32)sizeof(SmackMovie);
    movie->Width = width;
    movie->Height = height;
    movie->Frames = frames;
    movie->FrameRate = rate;
    movie->FrameUs = (u32)us;
    // A name over 143 characters is cut. A rewind still reads the right file, since it goes on
    // with the open descriptor and uses the name only as a label.
    std::snprintf(movie->Name, sizeof(movie->Name), "%s", name);
    for (u32 t = 0; t < SMACK_TRACKS; t++) {
        movie->SoundSize[t] = rd32(header + 24 + 4 * t);
        movie->TrackRate[t] = rd32(header + 72 + 4 * t);
    }
    // FFmpeg's records live in the decoder object, which is plain C++ memory.
    SmackDecoder *dec = new SmackDecoder;
    movie->Dec = dec;
    for (s32 &t : dec->stream_track)
        t = -1;
    dec->file.fd = smack_file_hooks.open(name, 0);
    const char *why = dec->file.fd >= 0 ? open_demuxer(dec, name) : "cannot read";
    // From here on SMACKCLOSE releases everything and ends the timer, so refuse_closed is used;
    // refuse would end the timer twice.
    if (why) {
        SMACKCLOSE(movie);
        return refuse_closed(name, why);
    }
    // Streams: the picture, then each track present in the file in order.
    s32 track_of_audio[SMACK_TRACKS];
    s32 audio_count = 0;
    // Bit 30 of the rate word marks a track as present. With tracks 0 and 2 present, the first
    // sound stream becomes track 0 and the second track 2.
    for (u32 t = 0; t < SMACK_TRACKS; t++)
        if (movie->TrackRate[t] & 0x40000000u)
            track_of_audio[audio_count++] = (s32)t;
    s32 audio_seen = 0;
    for (u32 s = 0; s < dec->format.fmt->nb_streams && s < 1 + SMACK_TRACKS; s++) {
        AVCodecParameters *par = dec->format.fmt->streams[s]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && dec->video_stream < 0) {
            dec->video_stream = (s32)s;
            why = open_video(dec);
            if (why) {
                SMACKCLOSE(movie);
                return refuse_closed(name, why);
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audio_seen < audio_count) {
            s32 t = track_of_audio[audio_seen++];
            dec->stream_track[s] = t;
            // Track 2 needs the flag 0x8000. The stream keeps its track number even when unwanted;
            // its packets are then dropped in take_audio.
            if (!(flags & (SMACK_TRACK1 << t)))
                continue;
            const AVCodec *codec = smack_av.avcodec_find_decoder(par->codec_id);
            CodecHandle &ch = dec->audio[t];
            ch.ctx = codec ? smack_av.avcodec_alloc_context3(codec) : nullptr;
            if (!ch.ctx || smack_av.avcodec_parameters_to_context(ch.ctx, par) < 0 ||
                smack_av.avcodec_open2(ch.ctx, codec, nullptr) < 0) {
                LqErrorLog("Smack: %s: movie \"%s\": track %d dropped\n", __func__, name, (int)t + 1);
                // This also sets the pointer to null, which take_audio checks.
                smack_av.avcodec_free_context(&ch.ctx);
                continue;
            }
            // The ring holds the track's whole sound (two seconds when the file
            // gives no size), at most SMACK_RING_MAX bytes; sound that finds
            // the ring full is dropped.
            SmackSndTrack *track = (SmackSndTrack *)smkmalloc(movie, sizeof(SmackSndTrack));
            u32 tr = movie->TrackRate[t];
            // The low 24 bits are the sample rate, bit 29 means 16-bit and bit 28 stereo. 22050 in
            // 16-bit stereo makes 88200 bytes per second, and so a ring of 176400 when the file
            // gives no size.
            u32 bps = (tr & 0xffffffu) * ((tr & 0x20000000u) ? 2u : 1u) * ((tr & 0x10000000u) ? 2u : 1u);
            u64 ring = movie->SoundSize[t] ? movie->SoundSize[t] : 2 * (u64)bps;
            if (ring > SMACK_RING_MAX)
                ring = SMACK_RING_MAX;
            // Rounded up to whole 4-byte units, the size of a 16-bit stereo sample pair: 1001
            // becomes 1004. The upper limit is itself a multiple of 4 and is not passed.
            ring = (ring + 3) & ~(u64)3;
            u8 *bytes = track ? (u8 *)smkmalloc(movie, (s32)ring) : nullptr;
            if (!bytes || bps == 0) {
                LqErrorLog("Smack: %s: movie \"%s\": track %d dropped\n", __func__, name, (int)t + 1);
                smack_av.avcodec_free_context(&ch.ctx);
                smkmfree(movie, bytes, (s32)ring);
                smkmfree(movie, track, sizeof(SmackSndTrack));
                continue;
            }
            std::memset(track, 0, sizeof(*track));
            track->ring_start = track->ring_read = track->ring_write = bytes;
            track->ring_end = bytes + ring;
            track->rate = tr & 0xffffffu;
            track->bits16 = (tr & 0x20000000u) != 0;
            track->stereo = (tr & 0x10000000u) != 0;
            track->bytes_per_sec = bps;
            track->sound_size = movie->SoundSize[t];
            track->track_no = (u32)t;
            // A track enters Tracks only after the sound hook has accepted it, so SMACKCLOSE calls
            // the closing hook for accepted tracks alone.
            if (!LowSoundOpenAddr || !LowSoundOpenAddr(flags, track)) {
                smack_av.avcodec_free_context(&ch.ctx);
                smkmfree(movie, bytes, (s32)ring);
                smkmfree(movie, track, sizeof(SmackSndTrack));
                continue;
            }
            movie->Tracks[t] = track;
        }
    }
    dec->packet.pkt = smack_av.av_packet_alloc();
    dec->frame.frame = smack_av.av_frame_alloc();
    dec->ahead.frame = smack_av.av_frame_alloc();
    TqBool packets = true;
    // After one failure the remaining packets are not allocated and stay null, which their
    // handles' destructors pass over.
    for (PacketHandle &h : dec->deferred)
        packets = packets && (h.pkt = smack_av.av_packet_alloc()) != nullptr;
    if (dec->video_stream < 0 || !dec->packet.pkt || !dec->frame.frame || !dec->ahead.frame || !packets) {
        SMACKCLOSE(movie);
        return refuse_closed(name, "no picture stream");
    }
    // The first frame is decoded before the clock starts, so the time this takes does not make the
    // following frames late.
    read_ahead(movie);
    movie->StartTime = SmackTimerRead();
    return movie;
}

// Only records where frames go, so the buffer must stay valid until it is replaced or the movie is
// closed. Negative offsets are allowed, and copy_frame cuts what falls outside.
void SMACKTOBUFFER(SmackMovie *movie, s32 left, s32 top, u32 pitch, u32 height, u8 *buffer, u32 flags)
{
    (void)flags;
    movie->Left = left;
    movie->Top = top;
    movie->Pitch = pitch;
    movie->BufHeight = height;
    movie->Buffer = buffer;
}

s32 SMACKDOFRAME(SmackMovie *movie)
{
    SmackDecoder *dec = movie->Dec;
    // The frame's sound goes to its tracks as its picture is drawn.
    for (s32 i = 0; i < dec->deferred_count; i++) {
        AVPacket *pkt = dec->deferred[i].pkt;
        // Needs no range check, because read_ahead only sets aside packets of streams that have a
        // track.
        s32 t = dec->stream_track[pkt->stream_index];
        if (movie->Tracks[t])
            movie->Tracks[t]->last_delivered = movie->Ended;
        take_audio(movie, t, pkt);
        smack_av.av_packet_unref(pkt);
    }
    // Drawing the same frame again repeats the picture, which stays in ahead, but not its sound.
    dec->deferred_count = 0;
    s32 shown = dec->ahead_ready;
    if (shown)
        copy_frame(movie, dec->ahead.frame);
    // Run after the rings are filled, so that the sound hooks can take the new data at once.
    if (LowSoundCheckAddr)
        LowSoundCheckAddr();
    if (!shown) {
        // The data has ended before the header's last frame: the movie ends here.
        if (movie->Ended)
            LqErrorLog("Smack: %s: movie \"%s\": its data ends at frame %u of %u\n", __func__, movie->Name,
                       movie->FrameNum, movie->Frames);
        else
            LqErrorLog("Smack: %s: movie \"%s\": frame %u not decoded\n", __func__, movie->Name, movie->FrameNum);
        return -1;
    }
    return 0;
}

// After the last frame the movie starts again with its first, so a player
// that loops goes on; the sound of the first frame is given to the tracks
// only if that frame is drawn again.
void SMACKNEXTFRAME(SmackMovie *movie)
{
    movie->FrameNum++;
    if (movie->FrameNum < movie->Frames) {
        read_ahead(movie);
        return;
    }
    // Tells the hooks that no more sound follows. If the movie loops, SMACKDOFRAME clears the mark
    // when it next delivers sound to the track.
    for (SmackSndTrack *track : movie->Tracks)
        if (track)
            track->last_delivered = 1;
    rewind_movie(movie);
}

s32 SMACKWAIT(SmackMovie *movie)
{
    if (LowSoundCheckAddr)
        LowSoundCheckAddr();
    // Worked out from the start time for every frame, so rounding does not add up: frame 30 at
    // 66000 microseconds is due 1980 ms after the start.
    s64 due = (s64)movie->StartTime + (s64)movie->FrameNum * movie->FrameUs / 1000;
    return (s64)SmackTimerRead() < due ? 1 : 0;
}

void SMACKCLOSE(SmackMovie *movie)
{
    if (!movie)
        return;
    for (SmackSndTrack *&track : movie->Tracks) {
        // The sound hook lets go of the track before its ring and record are freed. Null entries
        // are skipped, so a half-finished open can be closed too.
        if (track && LowSoundCloseAddr)
            LowSoundCloseAddr(track);
        if (track) {
            smkmfree(movie, track->ring_start, (s32)(track->ring_end - track->ring_start));
            smkmfree(movie, track, sizeof(SmackSndTrack));
        }
        track = nullptr;
    }
    // The decoder object comes from new, not from RADMALLOC, so it is deleted separately. This
    // closes the FFmpeg handles and the file.
    delete movie->Dec;
    movie->Dec = nullptr;
    SmackTimerDone();
    RADFREE(movie);
}
