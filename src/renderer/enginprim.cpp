// Template objects and normals.
#include "enginprim.h"

#include <cstring>
#include <vector>

#include "engintxtr.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "renderer.h"

// Loads template objects from a file and copies them into the map's own arrays. `read_primveh_obj`
// hands the bytes to `primveh_parse`, which decodes into staging vectors, checks every object and
// only then replaces the live templates. `copy_prim_obj_to_game_object` appends a template's
// points, faces, textures and face normals at the shared `next_` counters, so templates must be
// loaded before it runs. `unkn_object_shift_03` can then build averaged point normals from the
// face normals, and `unkn_object_shift_02` moves that block of normals to lower slots.
u16 prim_unknprop01;
// Set by the host: the renderer's light switch, a render value kept as the
// host leaves it, the fly-by flag, and the template objects' file.
s32 data_1c8428;
u8 engine_render_lights;
u32 unkn_flags_01;
const char *primvehobj_fname = "qdata/primveh.obj";
// Scale factors with 6 fraction bits for copied points: 64 keeps the size, 128 doubles it.
u16 unkn2_pos_x = 64, unkn2_pos_y = 64, unkn2_pos_z = 64;
// For each animated texture number, the map texture slot its first copied quad created; 0 means
// none yet. Later quads with the same number share that slot.
u16 word_19CB58[PRIM_ANIM_TEXTURES_COUNT];

// Starts at 1 because normal 0 stands for "no normal" in faces and in the search.
u16 next_normal = 1;
u16 next_prim_object;
u16 next_prim_object_point;
u16 next_prim_object_face3;
u16 next_prim_object_face4;
u16 prim4_textures_count;
u16 prim_face_textures_count;

// Largest animated texture number a template quad may give.
#define PRIM_ANIM_NUMBER_MAX (PRIM_ANIM_TEXTURES_COUNT - 1)

namespace {

// Little-endian reader over a checked span.
struct Reader {
    // The reads themselves check nothing. `primveh_parse` compares the data length with all the
    // counts before it reads any array.
    std::span<const u8> d;
    size_t pos = 0;
    u8 b() { return d[pos++]; }
    u16 w() { u16 v = (u16)(d[pos] | (d[pos + 1] << 8)); pos += 2; return v; }
    s16 sw() { return (s16)w(); }
    u32 l() { u32 v = (u32)d[pos] | ((u32)d[pos + 1] << 8) | ((u32)d[pos + 2] << 16) | ((u32)d[pos + 3] << 24); pos += 4; return v; }
    s32 sl() { return (s32)l(); }
    void bytes(u8 *out, size_t n) { std::memcpy(out, d.data() + pos, n); pos += n; }
};

// Consumes 10 bytes. The length check multiplies the count by `sizeof(ObjectPoint)`, so the
// structure and the bytes read here must stay the same size; the same goes for the other readers.
ObjectPoint read_point(Reader &r)
{
    ObjectPoint p{};
    p.PointOffset = r.w();
    p.X = r.sw();
    p.Y = r.sw();
    p.Z = r.sw();
    p.Unkn8 = r.b();
    p.Flags = r.b();
    return p;
}

// The fields triangles and quads share, in file order.
template <typename Face>
void read_face_common(Reader &r, Face &f)
{
    // The length of the face's own array decides how many numbers are read, three or four, here
    // and for the normals and lights below.
    for (u16 &v : f.PointNo) v = r.w();
    f.Texture = r.w();
    f.Flags = r.b();
    f.DrawMode = r.b();
    f.Colour = r.sw();
    f.Object = r.w();
    for (u16 &v : f.PointNormal) v = r.w();
    for (u16 &v : f.Light) v = r.w();
    f.FaceNormal = r.w();
    f.Dim = r.w();
}

// Consumes 32 bytes: 30 shared ones and the walk triangle.
ObjectFace3 read_face3(Reader &r)
{
    ObjectFace3 f{};
    read_face_common(r, f);
    f.WalkTri = r.sw();
    return f;
}

// Consumes 40 bytes: 36 shared ones and two walk triangles, one for each half of the quad.
ObjectFace4 read_face4(Reader &r)
{
    ObjectFace4 f{};
    read_face_common(r, f);
    f.WalkTriA = r.sw();
    f.WalkTriB = r.sw();
    return f;
}

// Consumes 36 bytes in file order. The vertical offset goes through a setter that takes the stored
// form.
Object read_object(Reader &r)
{
    Object o{};
    o.StartFace = r.w();
    o.NumbFaces = r.sw();
    r.bytes(o.Unkn4, 2);
    o.StartFace4 = r.w();
    o.NumbFaces4 = r.sw();
    o.ThingIndex = r.sw();
    o.OffsetX = r.sw();
    set_object_offset_y_stored(o, r.sw());
    o.OffsetZ = r.sw();
    r.bytes(o.Unkn18, 2);
    o.MapX = r.sw();
    o.MapZ = r.sw();
    o.StartPoint = r.w();
    o.EndPoint = r.w();
    o.ObjFlags = r.w();
    o.DepthBias = r.sw();
    r.bytes(o.Unkn32, 4);
    return o;
}

FloorTexture read_floor_texture(Reader &r)
{
    FloorTexture t{};
    // Copies 18 bytes starting at `U0`, so the fields from there on must keep the file's layout
    // without gaps.
    r.bytes(&t.U0, 18);
    return t;
}

FaceTexture read_face_texture(Reader &r)
{
    FaceTexture t{};
    r.bytes(&t.U0, 16);
    return t;
}

// Templates read and checked, not yet installed.
struct PrimStaging {
    std::vector<ObjectPoint> points;
    std::vector<ObjectFace3> faces3;
    std::vector<ObjectFace4> faces4;
    std::vector<Object> objects;
    std::vector<FloorTexture> floor_tex;
    std::vector<FaceTexture> face_tex;
    u16 unknprop01;
};

// An array that is not allocated has room for 0, so a file with any such entries is refused before
// anything is written through a null pointer.
u32 row_capacity(int row) { return mem_game[row].Buffer != nullptr ? mem_game[row].N : 0; }

// Checks a template object's ranges and the indices its faces hold; the
// reason of a refusal goes to the log.
bool template_sound(const PrimStaging &s, size_t oi, const char *name)
{
    const Object &o = s.objects[oi];
    // The counts are signed in the file. Negative ones are refused first, because the range checks
    // below add them to unsigned starts.
    if (o.NumbFaces < 0 || o.NumbFaces4 < 0) {
        LqErrorLog("KRVN: %s: \"%s\": object %u has negative face counts\n", "read_primveh_obj", name, (unsigned)oi);
        return false;
    }
    // An object with no faces and both point numbers 0 is an empty entry and passes. `EndPoint` is
    // the last point itself, not one past it, so with 10 points it may be at most 9.
    bool has_faces = o.NumbFaces > 0 || o.NumbFaces4 > 0;
    if ((has_faces || o.StartPoint != 0 || o.EndPoint != 0) &&
        (o.StartPoint > o.EndPoint || o.EndPoint >= s.points.size())) {
        LqErrorLog("KRVN: %s: \"%s\": object %u has points %u..%u of %u\n", "read_primveh_obj", name, (unsigned)oi,
            (unsigned)o.StartPoint, (unsigned)o.EndPoint, (unsigned)s.points.size());
        return false;
    }
    // Faces name points by their place in the shared point array, not counted from the object's
    // start. The copy later subtracts `StartPoint`, which needs every point to lie in the object's
    // range.
    auto point_ok = [&](u16 p) { return p >= o.StartPoint && p <= o.EndPoint; };
    if (o.NumbFaces > 0) {
        // The sum is made in `size_t`, so a start near 65535 plus its count cannot wrap round to a
        // small number.
        if ((size_t)o.StartFace + o.NumbFaces > s.faces3.size()) {
            LqErrorLog("KRVN: %s: \"%s\": object %u has triangles %u+%d of %u\n", "read_primveh_obj", name,
                (unsigned)oi, (unsigned)o.StartFace, o.NumbFaces, (unsigned)s.faces3.size());
            return false;
        }
        for (int i = 0; i < o.NumbFaces; i++) {
            const ObjectFace3 &f = s.faces3[o.StartFace + i];
            for (u16 p : f.PointNo)
                if (!point_ok(p)) {
                    LqErrorLog("KRVN: %s: \"%s\": triangle %u names point %u outside object %u\n",
                        "read_primveh_obj", name, (unsigned)(o.StartFace + i), (unsigned)p, (unsigned)oi);
                    return false;
                }
            // Texture 0 means untextured and is accepted even when the file holds no textures.
            if (f.Texture >= s.face_tex.size() && f.Texture != 0) {
                LqErrorLog("KRVN: %s: \"%s\": triangle %u has texture %u of %u\n", "read_primveh_obj", name,
                    (unsigned)(o.StartFace + i), (unsigned)f.Texture, (unsigned)s.face_tex.size());
                return false;
            }
        }
    }
    if (o.NumbFaces4 > 0) {
        if ((size_t)o.StartFace4 + o.NumbFaces4 > s.faces4.size()) {
            LqErrorLog("KRVN: %s: \"%s\": object %u has quads %u+%d of %u\n", "read_primveh_obj", name,
                (unsigned)oi, (unsigned)o.StartFace4, o.NumbFaces4, (unsigned)s.faces4.size());
            return false;
        }
        for (int i = 0; i < o.NumbFaces4; i++) {
            const ObjectFace4 &f = s.faces4[o.StartFace4 + i];
            // In a pole the last two entries are widths, not point numbers, so they are not
            // range-checked as points.
            int corners = (f.Flags & FACE_FLAG_POLE) ? 2 : 4;
            for (int k = 0; k < corners; k++)
                if (!point_ok(f.PointNo[k])) {
                    LqErrorLog("KRVN: %s: \"%s\": quad %u names point %u outside object %u\n", "read_primveh_obj",
                        name, (unsigned)(o.StartFace4 + i), (unsigned)f.PointNo[k], (unsigned)oi);
                    return false;
                }
            // An animated quad's number is an index into `word_19CB58`, not into the floor
            // textures, so it has its own limit.
            bool animated = (f.Flags & FACE_FLAG_ANIMATED) != 0;
            if ((animated && f.Texture > PRIM_ANIM_NUMBER_MAX) ||
                (!animated && f.Texture != 0 && f.Texture >= s.floor_tex.size())) {
                LqErrorLog("KRVN: %s: \"%s\": quad %u has %s texture %u\n", "read_primveh_obj", name,
                    (unsigned)(o.StartFace4 + i), animated ? "animated" : "floor", (unsigned)f.Texture);
                return false;
            }
        }
    }
    return true;
}

template <typename T>
void install(T *dst, const std::vector<T> &src)
{
    // Skipping an empty vector matters: an unallocated destination may be null, and a null pointer
    // must not go to `memcpy`.
    if (!src.empty())
        std::memcpy(dst, src.data(), src.size() * sizeof(T));
}

}  // namespace

// Returns 1 when templates were installed, 0 for the empty version and -1 on refusal. In the last
// two cases the live template arrays and counters stay as they were.
int primveh_parse(std::span<const u8> data, const char *name)
{
    if (data.size() < 4) {
        LqErrorLog("KRVN: %s: \"%s\" is too short for its version\n", "read_primveh_obj", name);
        return -1;
    }
    Reader r{data};
    u32 version = r.l();
    if (version == PRIMVEH_VERSION_EMPTY)
        return 0;
    if (data.size() < PRIMVEH_HEADER_SIZE) {
        LqErrorLog("KRVN: %s: \"%s\" is too short for its counts\n", "read_primveh_obj", name);
        return -1;
    }
    // The declarators are evaluated from left to right, so their order here is the order of the
    // counts in the file.
    u16 np = r.w(), n3 = r.w(), n4 = r.w(), no = r.w(), nt = r.w(), nf = r.w();
    PrimStaging s;
    s.unknprop01 = r.w();
    struct {
        u16 n;
        int row;
        const char *what;
    } counts[] = {
        {np, MemG_PRIM_OBJECT_POINTS, "points"}, {n3, MemG_PRIM_OBJECT_FACES3, "triangles"},
        {n4, MemG_PRIM_OBJECT_FACES4, "quads"}, {no, MemG_PRIM_OBJECTS, "objects"},
        {nt, MemG_PRIM4_TEXTURES, "floor textures"}, {nf, MemG_PRIM_FACE_TEXTURES, "face textures"},
    };
    // Capacities are checked before any vector is reserved, which also guarantees that the later
    // installs fit.
    for (const auto &c : counts)
        if (c.n > row_capacity(c.row)) {
            LqErrorLog("KRVN: %s: \"%s\" holds %u %s, more than the %u slots\n", "read_primveh_obj", name,
                (unsigned)c.n, c.what, (unsigned)row_capacity(c.row));
            return -1;
        }
    // The whole length is proved here once, which is what lets the unchecked reader run through
    // all six arrays. The arrays follow each other without gaps, in the order read below.
    size_t need = PRIMVEH_HEADER_SIZE + (size_t)np * sizeof(ObjectPoint) + (size_t)n3 * sizeof(ObjectFace3) +
        (size_t)n4 * sizeof(ObjectFace4) + (size_t)no * sizeof(Object) + (size_t)nt * sizeof(FloorTexture) +
        (size_t)nf * sizeof(FaceTexture);
    if (data.size() < need) {
        LqErrorLog("KRVN: %s: \"%s\" has %u bytes, its counts need %u\n", "read_primveh_obj", name,
            (unsigned)data.size(), (unsigned)need);
        return -1;
    }
    s.points.reserve(np);
    for (u16 i = 0; i < np; i++) s.points.push_back(read_point(r));
    s.faces3.reserve(n3);
    for (u16 i = 0; i < n3; i++) s.faces3.push_back(read_face3(r));
    s.faces4.reserve(n4);
    for (u16 i = 0; i < n4; i++) s.faces4.push_back(read_face4(r));
    s.objects.reserve(no);
    for (u16 i = 0; i < no; i++) s.objects.push_back(read_object(r));
    s.floor_tex.reserve(nt);
    for (u16 i = 0; i < nt; i++) s.floor_tex.push_back(read_floor_texture(r));
    s.face_tex.reserve(nf);
    for (u16 i = 0; i < nf; i++) s.face_tex.push_back(read_face_texture(r));
    // All objects are checked while still in staging, so one bad object refuses the file without
    // leaving a half-replaced set.
    for (size_t i = 0; i < s.objects.size(); i++)
        if (!template_sound(s, i, name))
            return -1;
    install(prim_object_points, s.points);
    install(prim_object_faces3, s.faces3);
    install(prim_object_faces4, s.faces4);
    install(prim_objects, s.objects);
    install(prim4_textures, s.floor_tex);
    install(prim_face_textures, s.face_tex);
    // The counters become the number of entries loaded, so a valid template number is below
    // `next_prim_object`.
    next_prim_object_point = np;
    next_prim_object_face3 = n3;
    next_prim_object_face4 = n4;
    next_prim_object = no;
    prim4_textures_count = nt;
    prim_face_textures_count = nf;
    prim_unknprop01 = s.unknprop01;
    return 1;
}

// The longest template file the template arrays can take: counts filling
// every array. Bytes after the arrays are not read.
static size_t primveh_max_bytes()
{
    return PRIMVEH_HEADER_SIZE + (size_t)row_capacity(MemG_PRIM_OBJECT_POINTS) * sizeof(ObjectPoint) +
        (size_t)row_capacity(MemG_PRIM_OBJECT_FACES3) * sizeof(ObjectFace3) +
        (size_t)row_capacity(MemG_PRIM_OBJECT_FACES4) * sizeof(ObjectFace4) +
        (size_t)row_capacity(MemG_PRIM_OBJECTS) * sizeof(Object) +
        (size_t)row_capacity(MemG_PRIM4_TEXTURES) * sizeof(FloorTexture) +
        (size_t)row_capacity(MemG_PRIM_FACE_TEXTURES) * sizeof(FaceTexture);
}

int read_primveh_obj(const char *fname)
{
    // The templates are read for each level, over a map loaded afresh: the
    // animations and textures the last level's copies made went with the old
    // map, so no animated texture has a world copy yet (whether the file is
    // read or not).
    std::memset(word_19CB58, 0, sizeof(word_19CB58));
    // A packed file is loaded unpacked: its unpacked length sizes the buffer.
    s32 len = LqFileLengthRnc(fname);
    // A negative length means the file could not be measured, and no buffer is made.
    if (len < 0)
        return -1;
    size_t room = primveh_max_bytes();
    if ((size_t)len > room) {
        LqErrorLog("KRVN: %s: \"%s\" is %ld bytes long, more than the %lu bytes the template arrays take\n",
            __func__, fname, (long)len, (unsigned long)room);
        return -1;
    }
    std::vector<u8> buf((size_t)len);
    // A short read counts as a failure. An empty file skips the load and is then refused by
    // `primveh_parse`, which needs 4 bytes for the version.
    if (len > 0 && LqFileLoadAtMax(fname, buf.data(), (u32)len) != len) {
        LqErrorLog("KRVN: %s: Could not read \"%s\"\n", __func__, fname);
        return -1;
    }
    return primveh_parse(buf, fname);
}

void point_unkn_func_03(ObjectPoint *p_pt)
{
    // Multiplies in 32 bits before dropping the fraction: -10 with scale 128 gives -1280 >> 6 =
    // -20. The scaled value must still fit in 16 bits.
    p_pt->X = (s16)(((s32)unkn2_pos_x * p_pt->X) >> 6);
    p_pt->Y = (s16)(((s32)unkn2_pos_y * p_pt->Y) >> 6);
    p_pt->Z = (s16)(((s32)unkn2_pos_z * p_pt->Z) >> 6);
}

namespace {

struct Vec3 {
    s32 X, Y, Z;
};

Vec3 point_pos(u16 p)
{
    // A point number out of range reads as the origin, so a damaged face still gets some normal.
    if (game_object_points == nullptr || p >= game_object_points_limit)
        return {0, 0, 0};
    const ObjectPoint &pt = game_object_points[p];
    return {pt.X, pt.Y, pt.Z};
}

bool vec_eq(const Vec3 &a, const Vec3 &b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Length of a vector whose squares may exceed 32 bits. The sum is shifted down by an even count
// and the root shifted back by half of it: 2^34 becomes 2^30, its root 2^15, and the result 2^17.
// The result is at least 1, so callers may divide by it.
u32 len3(s64 x, s64 y, s64 z)
{
    u64 sq = (u64)(x * x + y * y + z * z);
    u32 shift = 0;
    while ((sq >> shift) > 0xFFFFFFFFull)
        shift += 2;
    u32 n = LqSqrL((u32)(sq >> shift)) << (shift / 2);
    return n < 1 ? 1 : n;
}

// Brings a vector to a length of about 256: (300, 400, 0) has length 500 and becomes (153, 204,
// 0).
Vec3 scale256(const Vec3 &d)
{
    s64 n = len3(d.X, d.Y, d.Z);
    return {(s32)((s64)d.X * 256 / n), (s32)((s64)d.Y * 256 / n), (s32)((s64)d.Z * 256 / n)};
}

// Takes the cross product of the edges p0 to p1 and p1 to p2, so the corner order decides which
// side the normal points to. Corners (0, 0, 0), (100, 0, 0), (100, 0, 100) give (0, -256, 0).
void normal_of_corners(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, Normal *p_out)
{
    p_out->LightRatio = 0;
    // Two equal neighbouring corners leave an edge without direction; such a face gets the fixed
    // normal (0, 255, 0).
    if (vec_eq(p1, p0) || vec_eq(p2, p1)) {
        p_out->X = 0, p_out->Y = 255, p_out->Z = 0;
        return;
    }
    Vec3 u = scale256({p1.X - p0.X, p1.Y - p0.Y, p1.Z - p0.Z});
    Vec3 v = scale256({p2.X - p1.X, p2.Y - p1.Y, p2.Z - p1.Z});
    s32 cx = (u.Y * v.Z - u.Z * v.Y) >> 8;
    s32 cy = (u.Z * v.X - u.X * v.Z) >> 8;
    // Unlike the other two, this product keeps its 8 extra bits. They are dropped for the length,
    // and the mask below clears them so that Z ends on the same scale as X and Y.
    s32 cz = u.X * v.Y - u.Y * v.X;
    s64 g = len3(cx, cy, cz >> 8);
    p_out->X = (s32)(256 * (s64)cx / g);
    p_out->Y = (s32)(256 * (s64)cy / g);
    p_out->Z = (s32)((s64)(cz & ~0xFF) / g);
    // Corners on one line give a zero product even when they differ, and fall back to the same
    // fixed normal.
    if (p_out->X == 0 && p_out->Y == 0 && p_out->Z == 0)
        p_out->Y = 255;
}

// Returns an equal normal already stored, or appends a new one. With a limit of 100, reserve 0 can
// fill slot 99 and reserve 1 stops after slot 98. When there is no room the result is 0, the
// number for no normal.
u16 store_normal(const Normal &n, u32 reserve)
{
    u16 found = find_normal(&n);
    if (found != 0)
        return found;
    if (game_normals == nullptr || (u32)next_normal + reserve >= game_normals_limit)
        return 0;
    game_normals[next_normal] = n;
    game_normals[next_normal].LightRatio = 0;
    return next_normal++;
}

}  // namespace

void calc_normal(u16 face, Normal *p_out)
{
    const ObjectFace3 &f = game_object_faces3[face];
    normal_of_corners(point_pos(f.PointNo[0]), point_pos(f.PointNo[1]), point_pos(f.PointNo[2]), p_out);
}

// Three corners are enough here: the fourth has no influence, so a bent quad gets the normal of
// its first half.
void calc_normal4(u16 face, Normal *p_out)
{
    const ObjectFace4 &f = game_object_faces4[face];
    normal_of_corners(point_pos(f.PointNo[0]), point_pos(f.PointNo[1]), point_pos(f.PointNo[2]), p_out);
}

TqBool normals_equal(const Normal *a, const Normal *b) { return a->X == b->X && a->Y == b->Y && a->Z == b->Z; }

// Searches in order from slot 1 and ignores `LightRatio`. The time grows with the number of stored
// normals, and this runs for every face copied.
u16 find_normal(const Normal *p_nrml)
{
    if (game_normals == nullptr)
        return 0;
    for (u32 i = 1; i < next_normal && i < game_normals_limit; i++)
        if (normals_equal(&game_normals[i], p_nrml))
            return (u16)i;
    return 0;
}

// A triangle keeps one normal slot in reserve, a quad none.
u16 obj_face3_create_normal(u16 face)
{
    Normal n;
    calc_normal(face, &n);
    return store_normal(n, 1);
}

u16 obj_face4_create_normal(u16 face)
{
    Normal n;
    calc_normal4(face, &n);
    return store_normal(n, 0);
}

// Returns the new object's number, or 0 when nothing was made. An object whose copy ran out of
// room is still returned, its counts covering the faces that were finished. The sign of `tpl_arg`
// is dropped: -5 and 5 both copy template 5.
u16 copy_prim_obj_to_game_object(s16 x, s16 z, s16 tpl_arg, AltHeight y)
{
    if (x < 0 || z < 0)
        return 0;
    s32 tpl_no = tpl_arg < 0 ? -(s32)tpl_arg : tpl_arg;
    if (tpl_no >= next_prim_object) {
        LqErrorLog("KRVN: %s: Template %d beyond the %u loaded\n", __func__, (int)tpl_no,
            (unsigned)next_prim_object);
        return 0;
    }
    const Object &tpl = prim_objects[tpl_no];
    if (game_objects == nullptr || next_object >= game_objects_limit)
        return 0;
    // The object slot is taken here and stays taken even if a later limit ends the copy.
    u16 o = next_object++;
    Object *p_obj = &game_objects[o];
    p_obj->OffsetX = x;
    set_object_height_base(*p_obj, alt_to_eighths(y));
    p_obj->OffsetZ = z;
    p_obj->MapX = x;
    p_obj->MapZ = z;
    p_obj->ThingIndex = 0;
    p_obj->NumbFaces = 0;
    p_obj->NumbFaces4 = 0;
    // Ranges of an object whose copy stops early are still its own.
    p_obj->StartPoint = 0;
    p_obj->EndPoint = 0;
    p_obj->StartFace = next_object_face3;
    p_obj->StartFace4 = next_object_face4;

    u16 p0 = next_object_point;
    // Last minus first, so points 10 to 14 give 4 and the loop copies 5. The limit test looks at
    // the last slot that would be written.
    u32 span_pts = (u32)(tpl.EndPoint - tpl.StartPoint);
    if (tpl.EndPoint < tpl.StartPoint || (u32)p0 + span_pts >= game_object_points_limit)
        return o;
    for (u32 i = 0; i <= span_pts; i++) {
        ObjectPoint *p_pt = &game_object_points[next_object_point++];
        *p_pt = prim_object_points[tpl.StartPoint + i];
        // Scaling comes before any face normal is made, because the normals are computed from the
        // copied points.
        point_unkn_func_03(p_pt);
    }
    p_obj->StartPoint = p0;
    p_obj->EndPoint = (u16)(p0 + span_pts);

    // Triangles.
    s16 made = 0;
    for (s16 i = 0; i < tpl.NumbFaces; i++) {
        // Stops while two triangle slots are still free. `NumbFaces` is set to the triangles
        // completed, so the object does not claim slots that were not filled.
        if ((u32)next_object_face3 + 2 >= game_object_faces3_limit) {
            p_obj->NumbFaces = made;
            return o;
        }
        const ObjectFace3 &t = prim_object_faces3[tpl.StartFace + i];
        u16 f = next_object_face3;
        ObjectFace3 *p_face = &game_object_faces3[f];
        if (t.Texture != 0) {
            const FaceTexture &src = prim_face_textures[t.Texture];
            // Door faces get a texture entry of their own each time; other faces reuse an equal
            // entry already in the map.
            u16 tex = (t.Flags & FACE_FLAG_DOOR) ? 0 : find_face_texture(&src);
            if (tex == 0) {
                if ((u32)next_face_texture + 1 >= face_textures_limit) {
                    p_obj->NumbFaces = made;
                    return o;
                }
                tex = next_face_texture++;
                game_face_textures[tex] = src;
            }
            p_face->Texture = tex;
        }
        // The counter moves on after the texture is settled, so a copy stopped for lack of
        // textures does not use up a face slot.
        next_object_face3++;
        p_face->DrawMode = t.DrawMode;
        p_face->Flags = t.Flags;
        p_face->Colour = t.Colour;
        p_face->Object = o;
        for (int k = 0; k < 3; k++)
            p_face->PointNo[k] = (u16)(p0 + t.PointNo[k] - tpl.StartPoint);
        // Must follow the point numbers, since the normal is computed from the map face in slot
        // `f`.
        p_face->FaceNormal = obj_face3_create_normal(f);
        for (u16 &l : p_face->Light) l = 0;
        made++;
    }
    p_obj->NumbFaces = tpl.NumbFaces;

    // Quads.
    if ((u32)tpl.StartFace4 >= prim_object_faces4_limit)
        return o;
    // The full count is set in advance; each early return below cuts it back to the quads made.
    p_obj->NumbFaces4 = tpl.NumbFaces4;
    made = 0;
    for (s16 i = 0; i < tpl.NumbFaces4; i++) {
        if ((u32)next_object_face4 + 1 >= game_object_faces4_limit) {
            p_obj->NumbFaces4 = made;
            return o;
        }
        const ObjectFace4 &q = prim_object_faces4[tpl.StartFace4 + i];
        u16 l = next_object_face4;
        ObjectFace4 *p_face = &game_object_faces4[l];
        u8 flags = q.Flags;
        if (q.Flags & FACE_FLAG_ANIMATED) {
            u16 n = q.Texture;
            LQASSERT(sizeof(word_19CB58) / sizeof(word_19CB58[0]) > n, "../../src/enginprim");
            // Animation number n is described by record n + 1. On its first use without such a
            // record, the quad becomes a plain one with texture 0.
            if (word_19CB58[n] == 0 && (u32)n + 1 >= game_anim_tmaps_limit) {
                LqErrorLog("KRVN: %s: Animated texture %u has no record %u, quad copied unanimated\n", __func__,
                    (unsigned)n, (unsigned)n + 1);
                flags &= (u8)~FACE_FLAG_ANIMATED;
                p_face->Texture = 0;
            } else {
                // First use of this number in the map: record n + 1 is copied to a new record tied
                // to a new texture slot. For number 3, record 4 is the source; later quads with
                // number 3 find the slot in `word_19CB58` and show the same animation.
                if (word_19CB58[n] == 0) {
                    if (next_anim_tmap >= game_anim_tmaps_limit) {
                        p_obj->NumbFaces4 = made;
                        return o;
                    }
                    u16 a = next_anim_tmap++;
                    game_anim_tmaps[a] = game_anim_tmaps[n + 1];
                    if (!update_texture_from_anim_tmap(a) || next_floor_texture >= game_textures_limit) {
                        p_obj->NumbFaces4 = made;
                        return o;
                    }
                    game_anim_tmaps[a].Timer = 0;
                    game_anim_tmaps[a].Texture = next_floor_texture;
                    word_19CB58[n] = next_floor_texture++;
                }
                p_face->Texture = word_19CB58[n];
            }
        } else if (q.Texture != 0) {
            const FloorTexture &src = prim4_textures[q.Texture];
            u16 tex = (q.Flags & FACE_FLAG_DOOR) ? 0 : find_floor_texture(&src);
            if (tex == 0) {
                if (next_floor_texture >= game_textures_limit) {
                    p_obj->NumbFaces4 = made;
                    return o;
                }
                tex = next_floor_texture++;
                game_textures[tex] = src;
            }
            p_face->Texture = tex;
        }
        next_object_face4++;
        p_face->Flags = flags;
        p_face->DrawMode = q.DrawMode;
        p_face->Colour = q.Colour;
        p_face->Object = o;
        for (int k = 0; k < 4; k++) {
            // Corners 2 and 3 of a pole hold widths and are copied unchanged; renumbering them as
            // points would spoil them.
            bool width = (q.Flags & FACE_FLAG_POLE) && k >= 2;
            p_face->PointNo[k] = width ? q.PointNo[k] : (u16)(p0 + q.PointNo[k] - tpl.StartPoint);
        }
        p_face->FaceNormal = obj_face4_create_normal(l);
        for (u16 &lt : p_face->Light) lt = 0;
        made++;
    }
    return o;
}

// Gives each point used by the object's faces a normal averaged from those faces, and writes its
// number into every matching face corner. The face normals must exist already. It goes through all
// faces again for every point, so the time grows with points times faces.
void unkn_object_shift_03(u16 object)
{
    if (game_objects == nullptr || object >= game_objects_limit)
        return;
    Object *p_obj = &game_objects[object];
    u16 first = next_normal;
    // The 32-bit counter lets the loop end even when `EndPoint` is 65535, the largest 16-bit
    // number.
    for (u32 pt = p_obj->StartPoint; pt <= p_obj->EndPoint; pt++) {
        s32 sx = 0, sy = 0, sz = 0, cnt = 0;
        auto gather = [&](u16 nrml) {
            if (nrml == 0 || nrml >= game_normals_limit)
                return;
            sx += game_normals[nrml].X;
            sy += game_normals[nrml].Y;
            sz += game_normals[nrml].Z;
            cnt++;
        };
        for (s32 i = 0; i < p_obj->NumbFaces; i++) {
            const ObjectFace3 &f = game_object_faces3[p_obj->StartFace + i];
            for (u16 p : f.PointNo)
                if (p == pt) gather(f.FaceNormal);
        }
        for (s32 i = 0; i < p_obj->NumbFaces4; i++) {
            const ObjectFace4 &f = game_object_faces4[p_obj->StartFace4 + i];
            int corners = (f.Flags & FACE_FLAG_POLE) ? 2 : 4;
            for (int k = 0; k < corners; k++)
                if (f.PointNo[k] == pt) gather(f.FaceNormal);
        }
        // A point that no face with a normal uses takes no slot.
        if (cnt == 0)
            continue;
        // When the normals run out, points already handled keep their new normals and the rest
        // keep their old numbers.
        if (next_normal >= game_normals_limit) {
            LqErrorLog("KRVN: %s: Normals full at %u, point normals of object %u stopped\n", __func__,
                (unsigned)next_normal, (unsigned)object);
            break;
        }
        // No search for an equal normal here: a slot of its own for each point keeps the object's
        // normals in one unbroken block, which `unkn_object_shift_02` relies on.
        u16 slot = next_normal++;
        // A plain average, not stretched back to length 256: (256, 0, 0) and (0, 256, 0) give
        // (128, 128, 0).
        game_normals[slot] = Normal{sx / cnt, sy / cnt, sz / cnt, 0};
        for (s32 i = 0; i < p_obj->NumbFaces; i++) {
            ObjectFace3 &f = game_object_faces3[p_obj->StartFace + i];
            for (int k = 0; k < 3; k++)
                if (f.PointNo[k] == pt) f.PointNormal[k] = slot;
        }
        for (s32 i = 0; i < p_obj->NumbFaces4; i++) {
            ObjectFace4 &f = game_object_faces4[p_obj->StartFace4 + i];
            int corners = (f.Flags & FACE_FLAG_POLE) ? 2 : 4;
            for (int k = 0; k < corners; k++)
                if (f.PointNo[k] == pt) f.PointNormal[k] = slot;
        }
    }
    // From here on `OffsetX` no longer holds a position but the first normal of the block, and the
    // end field holds the number one past the last.
    p_obj->OffsetX = (s16)first;
    set_object_end_point_normal(*p_obj, (u16)next_normal);
}

// Moves the normals from slot `from` up to the end down to slot `to` and renumbers the object's
// point normals to match. With `to` 50 and `from` 80, normal 85 becomes 55. Since no other
// object's faces are renumbered, the moved normals must belong to this object alone, and its point
// normals must all lie at `from` or above.
void unkn_object_shift_02(u16 to, u16 from, u16 object)
{
    if (game_objects == nullptr || object >= game_objects_limit || to > from)
        return;
    Object *p_obj = &game_objects[object];
    u16 d = from - to;
    // A start of 0 is taken as having no faces of that sort, so nothing is renumbered for it.
    if (p_obj->StartFace != 0)
        for (s32 i = 0; i < p_obj->NumbFaces; i++)
            for (u16 &n : game_object_faces3[p_obj->StartFace + i].PointNormal) n -= d;
    if (p_obj->StartFace4 != 0)
        for (s32 i = 0; i < p_obj->NumbFaces4; i++)
            for (u16 &n : game_object_faces4[p_obj->StartFace4 + i].PointNormal) n -= d;
    // Copies upwards from the lowest slot because the old and new ranges may overlap; going the
    // other way could overwrite normals not yet moved.
    for (u32 i = from; i < next_normal; i++)
        game_normals[i - d] = game_normals[i];
    // `OffsetX` and the end field must hold the block limits left by `unkn_object_shift_03`; they
    // move down by the same distance as the normals.
    p_obj->OffsetX = (s16)(p_obj->OffsetX - d);
    set_object_end_point_normal(*p_obj, (u16)(object_end_point_normal(*p_obj) - d));
    next_normal -= d;
}
