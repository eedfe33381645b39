// mkfuzzseeds <dir>: writes the seed corpora of the fuzz targets into
// <dir>/<target name>/, made with the project's own writers: RNC files from
// the tests' independent packer, configuration texts from the fixtures.
// Writing again gives the same files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fx_anim.h"
#include "fx_bytes.h"
#include "fx_conf.h"
#include "fx_flic.h"
#include "fx_smk.h"
#include "fx_font.h"
#include "fx_images.h"
#include "fx_ipx.h"
#include "fx_sprite.h"
#include "fx_guitext.h"
#include "fx_hud.h"
#include "fx_map.h"
#include "fx_mapgen.h"
#include "fx_music.h"
#include "fx_outro.h"
#include "fx_textarchive.h"
#include "fx_level.h"
#include "fx_mech.h"
#include "fx_primveh.h"
#include "fx_save.h"
#include "fx_sound.h"
#include "fx_worldmap.h"
#include "people.h"
#include "weapon.h"
#include "rnc_pack.h"
#include "fuzz_mapgen_input.h"

#include "dirs.h"
#include "fecontrols.h"
#include "game.h"
#include "menus.h"
#include "net_cable.h"
#include "net_serial.h"
#include "options.h"
#include "savegame.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text lines mixed with binary records, as game data files are.
Bytes mixed_data(size_t n, uint32_t seed)
{
    static const char *words[] = {"agent ", "mission ", "weapon ", "city ", "\n", "= ", "42 "};
    Bytes out;
    uint32_t s = seed;
    auto rnd = [&]() { return (s = s * 1103515245u + 12345u) >> 8; };
    while (out.size() < n) {
        if (rnd() % 3 == 0) {
            uint32_t len = 4 + rnd() % 24;
            for (uint32_t i = 0; i < len; i++)
                out.push_back((uint8_t)((i % 4 == 0) ? rnd() : (i & 0x0F)));
        } else {
            const char *word = words[rnd() % 7];
            out.insert(out.end(), word, word + strlen(word));
        }
    }
    out.resize(n);
    return out;
}

// The RNC target's input: a mode byte, then the file (mode bit 7 clear) or,
// with bit 7 set, two bytes of unpacked length and the packed stream alone.
Bytes rnc_seed(uint8_t mode, const Bytes &file)
{
    Bytes out{mode};
    if (mode & 0x80) {
        out.push_back(file[6]);
        out.push_back(file[7]);
        out.insert(out.end(), file.begin() + 18, file.end());
    } else {
        out.insert(out.end(), file.begin(), file.end());
    }
    return out;
}

bool put(const std::filesystem::path &dir, const std::string &name, const Bytes &bytes)
{
    return fx_write_file(dir, name, bytes) == 1;
}

// A map image in the map target's compact form: the header, `cells` bytes
// of the cells, the used items of each array, then the rest as it is.
Bytes compact_mad(const Bytes &full, uint32_t cells)
{
    static const uint16_t item_sizes[17] = {18, 16, 10, 32, 36, 6, 32, 16, 40, 54, 36, 36, 6, 14, 4, 2, 16};
    Bytes out(full.begin(), full.begin() + 38);
    fx_put_u32(out, cells);
    out.insert(out.end(), full.begin() + 38, full.begin() + 38 + cells);
    size_t pos = 38 + 18 * 16384 + 2;
    for (int i = 0; i < 17; i++) {
        size_t count = fx_get_u16(full.data() + 4 + 2 * i);
        out.insert(out.end(), full.begin() + (long)pos, full.begin() + (long)(pos + count * item_sizes[i]));
        pos += (count + fx_map_spare_items[i]) * item_sizes[i] + 2;
    }
    out.insert(out.end(), full.begin() + (long)pos, full.end());
    return out;
}

// The map generation target's input (fuzz_mapgen_input.h) from a map's
// slope-blocked and raised cells (up to the limit) and the faces of its first
// buildings, each building's objects and faces cut to the limits.
Bytes mapgen_seed(const FxMap &m, uint8_t mode, size_t first_building, size_t buildings)
{
    Bytes out{mode};
    std::vector<int> marked;
    for (int i = 0; i < 128 * 128 && (int)marked.size() < FZ_MAPGEN_CELLS; i++)
        if (m.Cells[i].Flags2 != 0)
            marked.push_back(i);
    out.push_back((uint8_t)marked.size());
    for (int i : marked) {
        out.push_back((uint8_t)(i % 128));
        out.push_back((uint8_t)(i / 128));
        out.push_back(m.Cells[i].Flags2);
        out.push_back((uint8_t)(m.Cells[i].Alt / 8));
    }
    std::vector<const FxBuilding *> picked;
    for (size_t b = first_building; b < m.Buildings.size() && picked.size() < buildings
         && picked.size() < FZ_MAPGEN_BUILDINGS; b++)
        if (m.Buildings[b].Rec.U.UObject.Object > 0)
            picked.push_back(&m.Buildings[b]);
    out.push_back((uint8_t)picked.size());
    for (const FxBuilding *b : picked) {
        const int nobj = std::min<int>(b->Rec.U.UObject.NumbObjects, FZ_MAPGEN_OBJECTS);
        out.push_back((uint8_t)(nobj - 1));
        for (int k = 0; k < nobj; k++) {
            const Object &o = m.Objects[(size_t)b->Rec.U.UObject.Object + k];
            fx_put_u16(out, (uint16_t)(o.MapX + FZ_MAPGEN_PLACE_OFFSET));
            fx_put_u16(out, (uint16_t)(o.MapZ + FZ_MAPGEN_PLACE_OFFSET));
            fx_put_s16(out, object_offset_y_stored(o));
            const int n4 = std::min<int>(o.NumbFaces4, FZ_MAPGEN_FACES);
            const int n3 = std::min<int>(o.NumbFaces, FZ_MAPGEN_FACES - n4);
            out.push_back((uint8_t)(n4 + n3));
            auto corners = [&](const uint16_t *pts, int n, uint8_t flags, uint8_t quad) {
                out.push_back((uint8_t)(quad | ((flags & FACE_FLAG_WALKABLE) ? FZ_MAPGEN_WALKABLE : 0)
                    | ((flags & 0x10) ? FZ_MAPGEN_BLOCKING : 0)));
                for (int c = 0; c < n; c++) {
                    const ObjectPoint &p = m.Points[pts[c]];
                    fx_put_s16(out, p.X);
                    fx_put_s16(out, p.Y);
                    fx_put_s16(out, p.Z);
                }
            };
            for (int f = 0; f < n4; f++) {
                const ObjectFace4 &q = m.Faces4[(size_t)o.StartFace4 + f];
                corners(q.PointNo, 4, q.Flags, FZ_MAPGEN_QUAD);
            }
            for (int f = 0; f < n3; f++) {
                const ObjectFace3 &t = m.Faces3[(size_t)o.StartFace + f];
                corners(t.PointNo, 3, t.Flags, 0);
            }
        }
    }
    return out;
}

} // namespace

namespace {

Bytes read_file(const std::filesystem::path &path)
{
    Bytes out;
    if (FILE *f = std::fopen(path.string().c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            out.push_back((u8)c);
        std::fclose(f);
    }
    return out;
}

// A save of slot 1 named as the storage page names it, written through the
// page's SAVE action, and the settings its controls page writes with SAVE;
// both in a scratch directory. False when either file is missing.
bool write_screen_files(Bytes *save, Bytes *settings)
{
    const std::filesystem::path here = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "kv_mkfuzzseeds_screens";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "qdata/savegame");
    std::filesystem::current_path(scratch);
    static std::vector<u8> buffer(SAVE_GAME_BUFFER_SIZE);
    save_game_buffer = buffer.data();
    game_dirs[DirPlace_Savegame].path = "qdata/savegame";
    login_control.State = LOGIN_STATE_SINGLE;
    std::snprintf(login_name, sizeof(login_name), "%s", "NOVA ONE");
    ingame.Credits = 41500;
    save_slot_base = 0;
    save_slot = 1;
    std::snprintf(save_slot_names[0], SAVE_DESC_LEN, "%s", "FIRST RUN");
    save_game_slot();
    do_controls_save(0);
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), 1);
    *save = read_file(fname);
    get_user_settings_fname(fname, sizeof(fname), login_name);
    *settings = read_file(fname);
    save_game_buffer = nullptr;
    std::filesystem::current_path(here);
    std::filesystem::remove_all(scratch);
    return !save->empty() && !settings->empty();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "Usage: %s <dir>\nWrites the fuzz targets' seed corpora into <dir>.\n",
                     argc > 0 ? argv[0] : "mkfuzzseeds");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    bool ok = true;

    // RNC: packed files of every shape the packer makes, whole and as bare
    // streams, and a truncated one under the relaxed options.
    const std::filesystem::path rnc = root / "fuzz_rnc";
    rnc_test::PackOptions many_blocks;
    many_blocks.max_subblocks = 3;
    rnc_test::PackOptions literals_only;
    literals_only.use_matches = false;
    const Bytes text = mixed_data(1500, 1);
    const Bytes run(600, 0x55);
    const Bytes tiny = {'R', 'N', 'C'};
    const Bytes packed_text = rnc_test::rnc_pack(text);
    const Bytes packed_blocks = rnc_test::rnc_pack(mixed_data(700, 2), many_blocks);
    const Bytes packed_literals = rnc_test::rnc_pack(mixed_data(200, 3), literals_only);
    const Bytes packed_run = rnc_test::rnc_pack(run);
    const Bytes packed_tiny = rnc_test::rnc_pack(tiny);
    Bytes truncated(packed_text.begin(), packed_text.begin() + (long)packed_text.size() / 2);
    ok &= put(rnc, "text.rnc", rnc_seed(0x00, packed_text));
    ok &= put(rnc, "blocks.rnc", rnc_seed(0x00, packed_blocks));
    ok &= put(rnc, "literals.rnc", rnc_seed(0x00, packed_literals));
    ok &= put(rnc, "run.rnc", rnc_seed(0x00, packed_run));
    ok &= put(rnc, "tiny.rnc", rnc_seed(0x00, packed_tiny));
    ok &= put(rnc, "text-stream.bin", rnc_seed(0x80, packed_text));
    ok &= put(rnc, "blocks-stream.bin", rnc_seed(0x80, packed_blocks));
    ok &= put(rnc, "run-stream-relaxed.bin", rnc_seed(0x80 | 0x3F, packed_run));
    ok &= put(rnc, "truncated-relaxed.rnc", rnc_seed(0x3F, truncated));
    ok &= put(rnc, "plain.bin", rnc_seed(0x00, text));

    // The .ini lexer: the installation's configuration texts.
    const std::filesystem::path ini = root / "fuzz_ini";
    auto text_bytes = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    ok &= put(ini, "config.ini", text_bytes(fx_config_ini_text()));
    ok &= put(ini, "config-cheat.ini", text_bytes(fx_config_ini_text() + "CheatLogin = KORVATHX\n"));
    ok &= put(ini, "rules.ini", text_bytes(fx_rules_ini_text()));
    ok &= put(ini, "weapons.ini", text_bytes(fx_weapons_ini_text()));
    ok &= put(ini, "campaign.ini", text_bytes(fx_campaign_ini_text()));
    // Packets: the taking-part mask, the network flag, then packets of 48
    // bytes (four 10-byte slots: code, data, X, Y, Z; seed; checksum). The
    // agents of the target's world are things 1-16, four per player.
    const std::filesystem::path pk = root / "fuzz_packets";
    auto slot = [](Bytes &out, uint16_t code, uint16_t data, int16_t x, int16_t y, int16_t z) {
        for (uint16_t v : {code, data, (uint16_t)x, (uint16_t)y, (uint16_t)z}) {
            out.push_back((uint8_t)v);
            out.push_back((uint8_t)(v >> 8));
        }
    };
    auto packet_end = [](Bytes &out) { out.insert(out.end(), 8, 0); };
    Bytes orders = {0x0F, 0x00};
    slot(orders, 11, 1, 4352, 120, 9216);
    slot(orders, 0x800C, 2, 0, 0, 10);
    slot(orders, 33, 3, 4, 1, 0);
    slot(orders, 49, 4, 4, 3, 0);
    packet_end(orders);
    slot(orders, 30, 5, 18, 0, 0);
    slot(orders, 16, 6, -1, 0, 0);
    slot(orders, 20, 7, 18, 0, 0);
    slot(orders, 39, 8, 5, -3, 7);
    packet_end(orders);
    ok &= put(pk, "orders.bin", orders);
    Bytes refused = {0xFF, 0x01};
    slot(refused, 53, 40, 0, 0, 0);
    slot(refused, 55, 0xFEFF, 0, 0, 0);
    slot(refused, 23, 1, 9, 0, 0);
    slot(refused, 2, 0, 0, 0, 0);
    packet_end(refused);
    slot(refused, 66, 0, 0, 0, 0);
    slot(refused, 65, 6, 100, 0, 100);
    slot(refused, 255, 7, 0, 0, 0);
    slot(refused, 77, 8, 1, 2, 3);
    packet_end(refused);
    ok &= put(pk, "refused.bin", refused);
    // Shot orders at the ground, at faces and at things, with face numbers
    // and thing indices in and out of range, and weapon changes.
    Bytes shots = {0x0F, 0x00};
    slot(shots, 26, 1, 4400, 0, 9000);
    slot(shots, 56, 2, 4400, 3, 9000);
    slot(shots, 57, 3, 4400, -2, 9000);
    slot(shots, 30, 4, 6, 0, 0);
    packet_end(shots);
    slot(shots, 56, 5, 4400, 30000, 9000);
    slot(shots, 57, 6, 4400, -30000, 9000);
    slot(shots, 30, 7, 999, 0, 0);
    slot(shots, 30, 8, -1499, 0, 0);
    packet_end(shots);
    slot(shots, 30, 9, 2000, 0, 0);
    slot(shots, 0x8000 | 47, 10, 4400, 0, 9000);
    slot(shots, 33, 11, 3, 1, 0);
    slot(shots, 49, 12, 1, 3, 0);
    packet_end(shots);
    ok &= put(pk, "shots.bin", shots);

    // Saved player records: a `Player` (426 bytes), a roster (389) and three
    // bytes of choices.
    const std::filesystem::path pr = root / "fuzz_player_record";
    Bytes record(426 + 389 + 3, 0);
    record[156] = 1;
    record[160] = 2;
    record[164] = 3;
    record[168] = 4;
    record[136] = 2;
    record[187] = 15;
    record[426 + 388] = 8;
    for (int i = 0; i < 32; i++)
        record[426 + 196 + i] = (uint8_t)(i * 3);
    ok &= put(pr, "plain.sav", record);
    Bytes wild(record.size(), 0xFF);
    ok &= put(pr, "wild.sav", wild);
    // Map images: the sample city with and without meshes, an empty map,
    // and one with light commands, textures out of range and a rotor.
    const std::filesystem::path mad = root / "fuzz_mad";
    ok &= put(mad, "sample.bin", compact_mad(fx_map_mad(fx_map_sample()), 4096));
    FxMap empty;
    ok &= put(mad, "empty.bin", compact_mad(fx_map_mad(empty), 0));
    FxMap odd;
    odd.FloorTextures.resize(3);
    odd.FloorTextures[2].Page = 5;
    odd.Cells[130].Texture = 0x4007;
    odd.FullLights.resize(3);
    odd.FullLights[1].Command = 2;
    odd.LightCommands.resize(3);
    odd.LightCommands[1].Ref = -1;
    odd.LightCommands[2].Ref = 2;
    odd.TrafficNodes.resize(2);
    odd.TrafficNodes[1].Link[0] = 5;
    SimpleThing traffic{};
    traffic.Type = TT_UNKN10;
    traffic.SelfIndex = -3;
    odd.MapThings.push_back(traffic);
    FxBuilding rotor;
    rotor.Rec.Type = TT_BUILDING;
    rotor.Rec.SubType = 54;
    rotor.Rec.SelfIndex = 5;
    rotor.Rec.U.UObject.Object = 1;
    rotor.Rec.U.UObject.ChainLinkA = 5;
    rotor.Mat.R[0][0] = 16384;
    odd.Buildings.push_back(rotor);
    ok &= put(mad, "odd.bin", compact_mad(fx_map_mad(odd), 512));
    // The installed sample with its working buildings, and buildings whose
    // references point past the arrays: objects, collision entries, traffic
    // nodes and chain links.
    ok &= put(mad, "working.bin", compact_mad(fx_map_mad(fx_map_sample_installed()), 4096));
    FxMap badrefs = fx_map_sample();
    fx_map_add_working_buildings(badrefs);
    for (FxBuilding &b : badrefs.Buildings) {
        if (b.Rec.SelfIndex < FX_MAP_WORKING_SELF0)
            continue;
        b.Rec.U.UObject.ColListCount = 900;
        b.Rec.U.UObject.TrafficNodes[0] = 3;
        b.Rec.U.UObject.TrafficNodes[1] = 700;
        b.Rec.U.UObject.ChainLinkB = 990;
        b.Rec.U.UObject.NumbObjects = 200;
        b.Rec.State = 9;
    }
    badrefs.Objects.resize(badrefs.Objects.size() - 3);
    ok &= put(mad, "badrefs.bin", compact_mad(fx_map_mad(badrefs), 1024));
    {
        // Statics of every kind that burns its own way and one of no such kind,
        // with light chains that run past the lights' count and a light command
        // numbered at the commands' count.
        FxMap burning;
        burning.FullLights.resize(4);
        burning.LightCommands.resize(3);
        for (uint16_t i = 1; i < 4; i++) {
            burning.FullLights[i].Intensity = 100;
            burning.FullLights[i].Command = (uint16_t)(i == 3 ? 3 : i);
            burning.FullLights[i].NextLight = (uint16_t)(i == 3 ? 9 : i + 1);
        }
        const uint16_t static_kinds[] = {999, 1001, 1002, 1004, 1005, 1006, 1007, 1008, 1025, 1026, 1027, 1028, 1030,
            1032, 1034, 1035, 1037, 1038, 1047, 1049, 1050, 1060, 1062, 1064, 900};
        int n = 0;
        for (uint16_t kind : static_kinds) {
            SimpleThing st{};
            st.Type = TT_STATIC;
            st.X = (40 * 256 + 64 * (n % 8)) << 8;
            st.Z = (40 * 256 + 64 * (n / 8)) << 8;
            st.StartFrame = kind;
            st.U.UEffect.LightHead = (int16_t)(n % 3 == 0 ? 1 : (n % 3 == 1 ? 3 : 40));
            st.SelfIndex = (int16_t)(-1 - n);
            burning.MapThings.push_back(st);
            n++;
        }
        ok &= put(mad, "burning.bin", compact_mad(fx_map_mad(burning), 0));
    }
    // Buildings whose objects name faces past the faces in use, faces whose
    // points lie past the points in use, and an object range running off the
    // objects: their collapse makes no debris of them.
    FxMap badfaces = fx_map_sample();
    badfaces.Objects[1].StartFace4 = 60000;
    badfaces.Objects[2].NumbFaces4 = 400;
    badfaces.Faces4[badfaces.Objects[3].StartFace4 + 1].PointNo[2] = 65000;
    badfaces.Objects[3].NumbFaces = 2;
    badfaces.Objects[3].StartFace = 0;
    ok &= put(mad, "badfaces.bin", compact_mad(fx_map_mad(badfaces), 1024));
    {
        // Statics of the burning and gas kinds: on fire, spent, with wild timers
        // and health.
        FxMap burning_statics = fx_map_sample();
        const u16 static_kinds[] = {1001, 1034, 999, 1028, 1025, 1005};
        for (int i = 0; i < 6; i++) {
            SimpleThing st{};
            st.Type = TT_STATIC;
            st.SelfIndex = (s16)(-1 - i);
            st.StartFrame = static_kinds[i];
            st.State = (s16)((i % 3 == 0) ? 36 : (i % 3 == 1) ? 12 : 0);
            st.Timer1 = (s16)(i * 9000 - 20000);
            st.U.UEffect.StaticHealth = (s16)(i * 40 - 100);
            st.X = (40 * 256 + i * 64) << 8;
            st.Z = (40 * 256) << 8;
            burning_statics.MapThings.push_back(st);
        }
        ok &= put(mad, "burning-statics.bin", compact_mad(fx_map_mad(burning_statics), 4096));
    }

    // Text archives: the sample campaign's, a cut last row, an entry past the end.
    const std::filesystem::path wad = root / "fuzz_textarchive";
    auto archive_seed = [](const FxBytes &idx, const FxBytes &data) {
        Bytes out;
        fx_put_u16(out, (u16)idx.size());
        out.insert(out.end(), idx.begin(), idx.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    FxTextArchive sample = fx_text_archive(fx_sample_alltext_entries());
    ok &= put(wad, "sample.bin", archive_seed(sample.Idx, sample.Wad));
    FxTextArchive two = fx_text_archive({{"CITY.TXT", FxBytes(20, 'c')}, {"ABCDEFGH.TXT", FxBytes(5, 'x')}});
    FxBytes cut = two.Idx;
    cut.resize(cut.size() - 3);
    ok &= put(wad, "cut-row.bin", archive_seed(cut, two.Wad));
    FxBytes past;
    fx_text_archive_row(past, "OBJ.TXT", 10, 100);
    ok &= put(wad, "past-end.bin", archive_seed(past, two.Wad));
    // Objective texts: both line-end pairs with empty lines, more lines than
    // the table holds, and one byte more than the text region takes.
    auto obj_seed = [&](const std::string &text) {
        FxTextArchive a = fx_text_archive({{"OBJ.TXT", FxBytes(text.begin(), text.end())}});
        return archive_seed(a.Idx, a.Wad);
    };
    ok &= put(wad, "obj-line-ends.bin", obj_seed("ONE\r\n\r\nTWO\n\nTHREE\n\r\rFOUR"));
    std::string many;
    for (int i = 0; i < 310; i++)
        many += "L\r\n";
    ok &= put(wad, "obj-many-lines.bin", obj_seed(many));
    ok &= put(wad, "obj-too-long.bin", obj_seed(std::string(8191, 'x')));
    // Level files: the sample level and small levels of every format version.
    const std::filesystem::path lvl = root / "fuzz_level";
    ok &= put(lvl, "sample.dat", fx_sample_level());
    for (u32 version : {18u, 16u, 13u, 11u, 7u, 4u, 0u}) {
        FxLevel lv;
        lv.Version = version;
        FxLevelThing person;
        person.Rec = fx_level_person(3, 7, 2, 5000, 6000, 1);
        FxLevelThing car;
        car.Rec = fx_level_vehicle(4, 8, 5200, 6000, 1);
        car.Matrix = {1 << 14, 0, 0, 0, 1 << 14, 0, 0, 0, 1 << 14};
        lv.Things = {person, car};
        Command cmd{};
        cmd.Type = TNG_CMD_WAND_TIME;
        cmd.Time = 50;
        lv.Commands.push_back(cmd);
        lv.SThings.push_back(fx_level_item(-1, 9, 5100, 6100, 2, TT_DROPPED_ITEM));
        Objective o{};
        o.Type = GAME_OBJ_P_DEAD;
        o.Map = 1;
        o.Level = 1;
        o.Thing = 3;
        o.UniqueID = 7;
        lv.Objectives.push_back(o);
        lv.Miscs[0].Type = LvMsc_MGUN;
        lv.Miscs[0].X = 5000;
        lv.Miscs[0].Z = 6000;
        ok &= put(lvl, "v" + std::to_string(version) + ".dat", fx_level_bytes(lv));
    }
    // Bangs with wild chain heads, persons dying, dead and burning, and mines
    // that the turns' shockwaves reach.
    {
        FxLevel lv;
        lv.Version = 18;
        const s16 states[] = {12, 13, 36, 0};
        for (int i = 0; i < 4; i++) {
            FxLevelThing person;
            person.Rec = fx_level_person((s16)(1 + i), (u16)(30 + i), 2, 5000 + 100 * i, 6000, (u8)(i == 3 ? 7 : 4));
            person.Rec.State = states[i];
            person.Rec.U.UPerson.AnimMode = 11;
            person.Rec.U.UPerson.SpecialTimer = 40;
            person.Rec.U.UPerson.WeaponsCarried = 0x3003;
            lv.Things.push_back(person);
        }
        for (int i = 0; i < 2; i++) {
            FxLevelThing mine;
            mine.Rec = fx_level_person((s16)(5 + i), (u16)(40 + i), 0, 5100 + 200 * i, 6100, 0);
            mine.Rec.Type = TT_MINE;
            mine.Rec.SubType = (u8)(i == 0 ? 48 : 12);
            mine.Rec.Health = 50;
            lv.Things.push_back(mine);
        }
        const s16 heads[][2] = {{1, 1}, {600, 2000}, {-5, 1023}, {511, 0}};
        for (int i = 0; i < 4; i++) {
            SimpleThing bang = fx_level_item((s16)(-1 - i), (u16)(50 + i), 5000 + 50 * i, 6000, 0, TT_BANG);
            bang.U.UEffect.ShrapnelHead = heads[i][0];
            bang.U.UEffect.PhwoarHead = heads[i][1];
            lv.SThings.push_back(bang);
        }
        ok &= put(lvl, "bangs-and-dying.dat", fx_level_bytes(lv));
    }
    // Planted mines with odd fuses, arming delays and planters, and c_iff
    // sentries with wild targets and weapons, beside a person to trigger or
    // aim at.
    {
        FxLevel lv;
        lv.Version = 18;
        FxLevelThing person;
        person.Rec = fx_level_person(1, 60, 2, 5000, 6000, 1);
        lv.Things.push_back(person);
        const u32 targets[] = {0, 1, 999, 5000, 0xFFFFFFFFu};
        const u8 weapons[] = {3, 0, 26, 31, 200};
        for (int i = 0; i < 5; i++) {
            FxLevelThing sentry;
            sentry.Rec = fx_level_person((s16)(2 + i), (u16)(61 + i), (u8)(i * 7), 5000 + 150 * i, 6100, 0);
            sentry.Rec.Type = TT_MINE;
            sentry.Rec.SubType = 48;
            sentry.Rec.PTarget = targets[i];
            sentry.Rec.U.UPerson.CurrentWeapon = weapons[i];
            sentry.Rec.U.UPerson.WeaponTurn = (s16)(i * 3 - 2);
            sentry.Rec.Flag = (i == 4) ? 0x802u : 0x800u;
            lv.Things.push_back(sentry);
        }
        const s16 fuses[] = {999, 0, -1, -5, -10, -14, -15, -32768, 32767, 60, 61, 1, 8};
        const u16 ages[] = {0, 7, 65535};
        const s16 owners[] = {0, 1, -5, 3000, 2};
        for (int i = 0; i < 13; i++) {
            const bool edge = (i % 4) == 3;
            SimpleThing m = fx_level_item((s16)(-1 - i), (u16)(70 + i), edge ? 2 : 5000 + 40 * i, edge ? 32765 : 6000,
                (u16)(i % 2 == 0 ? 13 : 12), TT_DROPPED_ITEM);
            m.Timer1 = m.StartTimer1 = fuses[i];
            m.U.UEffect.Age = ages[i % 3];
            m.U.UEffect.Owner = owners[i % 5];
            m.Flag = (i % 3 == 1) ? 0x40004u : 0x4u;
            m.Radius = 50;
            lv.SThings.push_back(m);
        }
        ok &= put(lvl, "mines-and-sentries.dat", fx_level_bytes(lv));
    }
    // Smoke generators of periods 0, -1, 1 and 32767; puffs, flames, a bomb,
    // a canister and strands with wild owners, objects, faces and points;
    // a person frozen by a strand the file does not hold.
    {
        FxLevel lv;
        lv.Version = 18;
        FxLevelThing frozen;
        frozen.Rec = fx_level_person(1, 60, 2, 5000, 6000, 4);
        frozen.Rec.Flag2 = 0x20;
        lv.Things.push_back(frozen);
        const s16 periods[] = {0, -1, 1, 32767};
        s16 self = -1;
        for (int i = 0; i < 4; i++) {
            SimpleThing g = fx_level_item(self--, (u16)(70 + i), 5000 + 300 * i, 6000, 0, TT_SMOKE_GENERTR);
            g.U.UEffect.AZ = periods[i];
            g.U.UEffect.AX = 200;
            g.U.UEffect.VY = 40;
            g.StartTimer1 = 10;
            g.Timer1 = -1;
            lv.SThings.push_back(g);
        }
        const u8 kinds[] = {30, 31, 44, 45, 46, 49, 52, 57, 60};
        const s16 owners[] = {1, -3, 0, 999, 4000};
        for (int i = 0; i < 9; i++) {
            SimpleThing e = fx_level_item(self--, (u16)(80 + i), 5000 + 40 * i, 6050, 0, TT_SCALE_EFFECT);
            e.SubType = kinds[i];
            e.Scale = (u16)(100 + 40 * i);
            e.Timer1 = (s16)(i - 2);
            e.Flag = (i % 2) ? 0x14 : 0x24;
            e.U.UEffect.Owner = owners[i % 5];
            e.U.UEffect.VX = (s16)(i * 900 - 4000);
            lv.SThings.push_back(e);
        }
        SimpleThing bomb = fx_level_item(self--, 90, 5200, 6200, 0, TT_NUCLEAR_BOMB);
        bomb.Timer1 = 18;
        bomb.Flag = 0x10080004;
        bomb.U.UEffect.Owner = -2;
        lv.SThings.push_back(bomb);
        SimpleThing can = fx_level_item(self--, 91, 5300, 6200, 0, TT_CANISTER);
        can.SubType = 4;
        can.Timer1 = 195;
        can.U.UEffect.Owner = 1;
        lv.SThings.push_back(can);
        const s16 words[][3] = {{1, 1, 1}, {300, -30000, 7}, {-4, 32767, -1}};
        for (int i = 0; i < 3; i++) {
            SimpleThing st = fx_level_item(self--, (u16)(92 + i), 5000 + 100 * i, 6300, 0, TT_ELECTR_STRAND);
            st.SubType = (u8)(i == 2 ? 6 : 0);
            st.Timer1 = 5;
            st.StartTimer1 = (s16)(i * 7);
            st.Radius = (s16)(i == 2 ? 1 : 50);
            st.U.UEffect.W3 = words[i][0];
            st.U.UEffect.W4 = words[i][1];
            st.U.UEffect.W5 = words[i][2];
            lv.SThings.push_back(st);
        }
        ok &= put(lvl, "effects.dat", fx_level_bytes(lv));
    }
    // Building records, as old 216-byte records and current ones: a gate and
    // a mounted gun, which a level file loads with a warning.
    for (u32 version : {18u, 11u, 7u}) {
        FxLevel lv;
        lv.Version = version;
        FxLevelThing gate;
        gate.Rec.Type = TT_BUILDING;
        gate.Rec.SubType = 37;
        gate.Rec.SelfIndex = 5;
        gate.Rec.X = 5000 << 8;
        gate.Rec.Z = 6000 << 8;
        gate.Rec.U.UObject.Object = 3;
        gate.Rec.U.UObject.NumbObjects = 5;
        gate.Rec.U.UObject.LeafSpeed1 = -50;
        gate.Rec.U.UObject.LeafBase = -500;
        gate.Rec.U.UObject.LeafDelay1 = 3;
        FxLevelThing gun;
        gun.Rec.Type = TT_BUILDING;
        gun.Rec.SubType = 32;
        gun.Rec.SelfIndex = 6;
        gun.Rec.X = 5100 << 8;
        gun.Rec.Z = 6000 << 8;
        gun.Rec.U.UObject.MatrixIndex = 77;
        gun.Rec.U.UObject.AngleX = 1024;
        gun.Rec.U.UObject.ChainLinkB = 5;
        FxLevelThing person;
        person.Rec = fx_level_person(7, 9, 0, 5050, 6050, 3);
        person.Rec.U.UPerson.CurrentWeapon = 4;
        lv.Things = {gate, gun, person};
        ok &= put(lvl, "buildings-v" + std::to_string(version) + ".dat", fx_level_bytes(lv));
    }
    // Vehicles: armed models, states past the named ones, passenger links,
    // a matrix index beyond the matrices, and enough armed vehicles to fill
    // every matrix.
    {
        FxLevel lv;
        lv.Version = 18;
        const std::array<s32, 9> ident = {1 << 14, 0, 0, 0, 1 << 14, 0, 0, 0, 1 << 14};
        const u16 models[] = {18, 26, 29, 1};
        const s16 states[] = {17, 83, 200, -5};
        for (int i = 0; i < 4; i++) {
            FxLevelThing v;
            v.Rec = fx_level_vehicle((s16)(2 + i), (u16)(20 + i), 5000 + 400 * i, 6000, models[i]);
            fx_level_road_car(v.Rec, 600);
            v.Rec.State = states[i];
            v.Rec.U.UVehicle.PassengerHead = 7;
            v.Rec.U.UVehicle.TrafficFlags = (u16)(i == 1 ? 0x80 : 0);
            v.Matrix = ident;
            lv.Things.push_back(v);
        }
        FxLevelThing person;
        person.Rec = fx_level_person(7, 9, 0, 5050, 6050, 3);
        person.Rec.U.UPerson.LinkPassenger = 7;
        person.Rec.U.UPerson.Vehicle = 2;
        lv.Things.push_back(person);
        ok &= put(lvl, "vehicles-armed.dat", fx_level_bytes(lv));
        FxLevel full;
        full.Version = 18;
        for (int i = 0; i < 60; i++) {
            FxLevelThing v;
            v.Rec = fx_level_vehicle((s16)(2 + i), (u16)(100 + i), 2000 + 400 * (i % 60), 3000 + 300 * (i / 60), 18);
            v.Rec.State = (s16)(i % 2 ? 69 : 33);
            set_thing_fine_y(&v.Rec, FineHeight(40000));
            v.Matrix = ident;
            full.Things.push_back(v);
        }
        ok &= put(lvl, "vehicles-100-matrices.dat", fx_level_bytes(full));
    }

    // A level whose people run scripts: a patrol with a loop, a walk ended by
    // an UNTIL run, a group wait, and an UNTIL that links to itself.
    {
        FxLevel lv;
        lv.Version = 18;
        lv.Commands.resize(1);
        auto cmd = [&lv](u8 type, u16 next, u32 flags, s16 other, s16 x, s16 z, s16 arg1, s16 time) {
            Command c{};
            c.Type = type;
            c.Next = next;
            c.Flags = flags;
            c.OtherThing = other;
            c.X = x;
            c.Z = z;
            c.Arg1 = arg1;
            c.Time = time;
            lv.Commands.push_back(c);
        };
        cmd(TNG_CMD_GO_TO_POINT, 2, 0, 0, 5000, 6000, 1, 0);     // 1
        cmd(TNG_CMD_WAIT_TIME, 3, 0, 0, 0, 0, 0, 32);           // 2
        cmd(TNG_CMD_LOOP_COM, 0, 0, 1, 0, 0, 0, 0);             // 3
        cmd(TNG_CMD_GO_TO_POINT, 5, CMDF_HAS_UNTIL, 0, 5400, 6400, 1, 0); // 4
        cmd(TNG_CMD_UNTIL_TIME, 6, CMDF_IS_UNTIL | CMDF_HAS_UNTIL, 0, 0, 0, 0, 3); // 5
        cmd(TNG_CMD_UNTIL_P_V_I_NEAR, 7, CMDF_IS_UNTIL, 1, 0, 0, 2, 0); // 6
        cmd(TNG_CMD_WAIT_ALL_G_ARRIVE, 8, CMDF_RECTANGLE, 2, 4900, 5900, 5100, 6100); // 7
        cmd(TNG_CMD_STAY, 9, CMDF_HAS_UNTIL, 0, 0, 0, 0, 0);    // 8
        cmd(TNG_CMD_UNTIL_TIME, 9, CMDF_IS_UNTIL | CMDF_HAS_UNTIL, 0, 0, 0, 0, 9999); // 9
        FxLevelThing guard, walker;
        guard.Rec = fx_level_person(1, 1, 2, 5000, 6050, 3);
        guard.Rec.U.UPerson.ComHead = 1;
        walker.Rec = fx_level_person(2, 2, 3, 5200, 6200, 4);
        walker.Rec.U.UPerson.ComHead = 4;
        lv.Things = {guard, walker};
        ok &= put(lvl, "scripts.dat", fx_level_bytes(lv));
    }

    // Protection, support, items and avoiding whose commands name bad things
    // and groups: a person index beyond the pool, a vehicle, an item slot
    // never used, groups 40 and 99, drop values beyond the kinds; persons
    // already in those states with bad indices; the street level.
    {
        FxLevel lv;
        lv.Version = 18;
        lv.Commands.resize(1);
        auto cmd = [&lv](u8 type, s16 other) {
            Command c{};
            c.Type = type;
            c.OtherThing = other;
            lv.Commands.push_back(c);
            return (s16)(lv.Commands.size() - 1);
        };
        const struct {
            u8 type;
            s16 other;
        } bad[] = {
            {TNG_CMD_SUPPORT_PERSON, 1200}, {TNG_CMD_SUPPORT_PERSON, 3},  {TNG_CMD_PROTECT_PERSON, -7},
            {TNG_CMD_PROTECT_PERSON, 999},  {TNG_CMD_GET_ITEM, -1400},     {TNG_CMD_GET_ITEM, 2},
            {TNG_CMD_DROP_SPEC_ITEM, -2},   {TNG_CMD_DROP_SPEC_ITEM, 4},   {TNG_CMD_WAND_AVOID_GROUP, 40},
            {TNG_CMD_WAND_AVOID_GROUP, 9},  {TNG_CMD_DROP_WEAPON, -900},   {TNG_CMD_DROP_WEAPON, 77},
            {TNG_CMD_PROTECT_MEM_G, 99},    {TNG_CMD_PROTECT_MEM_G, 31},
        };
        s16 self = 1;
        for (const auto &b : bad) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(200 + self), (u8)(self % 3), 5000 + 60 * self, 6000, (u8)(4 + self % 2));
            t.Rec.U.UPerson.ComHead = cmd(b.type, b.other);
            lv.Things.push_back(t);
            self++;
        }
        const struct {
            s16 state, goto_thing;
        } stuck[] = {{PROTECT_PERSON, 5000}, {SUPPORT_PERSON, -30}, {GET_ITEM, -1500}, {PICKUP_ITEM, 0},
            {DROP_ITEM, 0}, {AVOID_GROUP, 0}};
        for (const auto &k : stuck) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(200 + self), 1, 5000 + 60 * self, 6100, 4);
            t.Rec.State = k.state;
            t.Rec.GotoThingIndex = k.goto_thing;
            t.Rec.Owner = k.goto_thing;
            t.Rec.U.UPerson.Vehicle = -1499;
            t.Rec.U.UPerson.TempWeapon = -1200;
            t.Rec.U.UPerson.ComCur = 2900;
            lv.Things.push_back(t);
            self++;
        }
        FxLevelThing car;
        car.Rec = fx_level_vehicle(self, 400, 5300, 6300, 1);
        lv.Things.push_back(car);
        ok &= put(lvl, "protect-items-bad.dat", fx_level_bytes(lv));
        ok &= put(lvl, "streets.dat", fx_civs_level());
    }

    // Sieges, blocks, scares, follows and plants whose commands or states
    // name bad things (a vehicle, a person for a building, indices beyond the
    // pool), planted mine items with odd fuses and arming delays, and c_iff
    // sentries with odd groups, weapons and targets; then the orders level.
    {
        FxLevel lv;
        lv.Version = 18;
        lv.Commands.resize(1);
        auto cmd = [&lv](u8 type, s16 other, s16 x, s16 z) {
            Command c{};
            c.Type = type;
            c.OtherThing = other;
            c.X = x;
            c.Z = z;
            lv.Commands.push_back(c);
            return (s16)(lv.Commands.size() - 1);
        };
        const struct {
            u8 type;
            s16 other, x, z;
        } bad[] = {
            {TNG_CMD_BLOCK_PERSON, 9, 0, 0},     {TNG_CMD_BLOCK_PERSON, 2000, 0, 0},
            {TNG_CMD_SCARE_PERSON, -40, 0, 0},   {TNG_CMD_SCARE_PERSON, 1, 0, 0},
            {TNG_CMD_FOLLOW_PERSON, 998, 0, 0},  {TNG_CMD_FOLLOW_PERSON, 2, 0, 0},
            {TNG_CMD_DESTROY_BUILDING, 3, 5000, 6000}, {TNG_CMD_DESTROY_BUILDING, 700, -300, 32767},
        };
        s16 self = 1;
        for (const auto &b : bad) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(300 + self), 11, 5000 + 60 * self, 6000, 6);
            t.Rec.U.UPerson.WeaponsCarried = 0x1011;
            t.Rec.U.UPerson.ComHead = cmd(b.type, b.other, b.x, b.z);
            lv.Things.push_back(t);
            self++;
        }
        const struct {
            s16 state, goto_thing;
            u32 target;
            u8 weapon;
        } stuck[] = {{BLOCK_PERSON, 5000, 7, 1}, {SCARE_PERSON, -30, 0, 99}, {FOLLOW_PERSON, 999, 0, 0},
            {DESTROY_BUILDING, 0, 65535, 17}, {DESTROY_BUILDING, 9, 9, 5}, {GO_PLANT_MINE, 0, 0, 12},
            {GO_PLANT_MINE, 0, 0, 31}};
        for (const auto &k : stuck) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(300 + self), 11, 5000 + 60 * self, 6100, 6);
            t.Rec.State = k.state;
            t.Rec.GotoThingIndex = k.goto_thing;
            t.Rec.PTarget = k.target;
            t.Rec.U.UPerson.CurrentWeapon = k.weapon;
            t.Rec.U.UPerson.ComRange = 250;
            t.Rec.U.UPerson.WeaponTimer = 30;
            t.Rec.U.UPerson.GotoX = -2000;
            t.Rec.U.UPerson.GotoZ = 32767;
            t.Rec.Flag = PF_TRIGGER | PF_IN_VEHICLE;
            t.Rec.U.UPerson.Vehicle = (s16)(self % 2 ? 1400 : 3);
            lv.Things.push_back(t);
            self++;
        }
        // c_iff sentries: odd groups, weapons, energy, targets and owners.
        const struct {
            u8 group, weapon;
            s16 energy;
            u32 target;
            s16 owner;
        } sentries[] = {{11, 3, 1024, 0, 0}, {200, 99, -5, 5000, 9999}, {0, 0, 32767, 1, -3}};
        for (const auto &k : sentries) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(300 + self), k.group, 5200 + 90 * self, 6200, 0);
            t.Rec.Type = TT_MINE;
            t.Rec.SubType = SubTT_MINE_C_IFF;
            t.Rec.State = 5;
            t.Rec.Timer1 = 30;
            t.Rec.Health = 3072;
            t.Rec.U.UPerson.CurrentWeapon = k.weapon;
            t.Rec.U.UPerson.WeaponEnergy = k.energy;
            t.Rec.PTarget = k.target;
            t.Rec.Owner = k.owner;
            lv.Things.push_back(t);
            self++;
        }
        // Planted mines of both kinds: fuses and arming delays at their
        // edges, a fuse cut short, dormant ones, wild owners.
        const struct {
            u16 kind;
            s16 timer;
            u16 age;
            u32 flag;
            s16 owner;
        } mines[] = {{12, 140, 7, 0, 1}, {13, 140, 7, 0, 2}, {13, 0, 0, 0, 0}, {12, -1, 0, 0x40000, 5000},
            {13, 999, 65535, 0x40000, -1}, {12, 61, 0, 0, 3}, {13, 8, 0, 0x40000, 4}, {12, 32767, 1, 0, 0}};
        s16 item = -1;
        for (const auto &k : mines) {
            SimpleThing m = fx_level_item(item, (u16)(400 - item), 5000 + 70 * (-item), 6300, k.kind, TT_DROPPED_ITEM);
            m.Timer1 = m.StartTimer1 = k.timer;
            m.U.UEffect.Age = k.age;
            m.Flag = k.flag;
            m.U.UEffect.Owner = k.owner;
            m.Radius = 50;
            lv.SThings.push_back(m);
            item--;
        }
        FxLevelThing car;
        car.Rec = fx_level_vehicle(self, 500, 5300, 6400, 1);
        lv.Things.push_back(car);
        ok &= put(lvl, "orders-mines-bad.dat", fx_level_bytes(lv));
        ok &= put(lvl, "orders.dat", fx_orders_level());
    }

    // Door quads in the installed sample whose door indices are stale
    // (beyond the pool, naming another simple thing), whose textures lie
    // beyond the loaded ones, and collision vectors naming quads past the
    // count or faces of other kinds.
    {
        FxMap doors = fx_map_sample_installed();
        int n = 0;
        for (ObjectFace4 &f : doors.Faces4)
            if (f.Flags & FACE_FLAG_DOOR)
                f.Dim = (u16)(n++ % 2 ? -1 : 0x7FFF);
        ObjectFace4 extra = doors.Faces4.back();
        extra.Flags = FACE_FLAG_DOOR;
        extra.Texture = 60000;
        extra.Dim = 3;
        doors.Faces4.push_back(extra);
        const s16 faces[] = {(s16)-(s16)(doors.Faces4.size() - 1), -30000, (s16)-(s16)doors.Faces4.size(), 5, 0};
        MapElement &cell = doors.Cells[60 * 128 + 60];
        for (s16 face : faces) {
            const u16 v = (u16)doors.ColVects.size();
            doors.ColVects.push_back(ColVect{15360, 0, 15360, 15616, 200, 15360, face});
            const u16 l = (u16)doors.VectsList.size();
            doors.VectsList.push_back(ColVectList{v, (u16)cell.ColHead, 0});
            cell.ColHead = (s16)l;
        }
        ok &= put(mad, "doors.bin", compact_mad(fx_map_mad(doors), 4096));
    }

    // Armed persons: holding the trigger on every gun, charging the charged
    // kinds at stages of their count, guardian rows with bytes up to 255, a
    // passenger whose vehicle index is outside the pool or names a person,
    // and persuaded followers of owners outside the pool; then the combat level.
    {
        FxLevel lv;
        lv.Version = 18;
        const u8 kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30};
        s16 self = 1;
        for (u8 kind : kinds) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(100 + self), (u8)(self % 3 == 0 ? 11 : 2), 5000 + 96 * self,
                6000 + 40 * (self % 4), 1);
            TngUPerson &u = t.Rec.U.UPerson;
            u.CurrentWeapon = kind;
            u.WeaponsCarried = (1u << (kind - 1)) | (1u << (28 - 1));
            u.WeaponEnergy = (s16)(self % 5 == 0 ? 1 : 600);
            u.MaxEnergy = 600;
            u.MaxHealth = 200;
            t.Rec.Health = (s16)(self % 4 == 0 ? 20 : 200);
            t.Rec.Flag = 0x800u | ((self % 2) ? 0x400u : 0u) | ((self % 7 == 0) ? 0x20000000u : 0u);
            u.WeaponTimer = (s16)(self % 16);
            u.WeaponTurn = (s16)(self % 3);
            t.Rec.PTarget = (u32)((self % 5) * 3);
            t.Rec.Owner = (s16)((self % 6 == 0) ? 30000 : self - 1);
            if (self % 6 == 0)
                t.Rec.Flag |= 0x80000u;  // persuaded
            if (self == 9) {
                t.Rec.Flag |= 0x10000000u;  // in a vehicle outside the pool
                u.Vehicle = 4000;
            }
            if (self == 10) {
                t.Rec.Flag |= 0x10000000u;  // "in" a person
                u.Vehicle = 1;
            }
            u.ComCur = (s16)(self * 37);
            lv.Things.push_back(t);
            self++;
        }
        for (int g = 0; g < 32; g++)
            for (int k = 0; k < 8; k++)
                lv.WarFlags[g].Guardians[k] = (u8)((g * 8 + k) * 37 % 256);
        lv.WarFlags[2].Guardians[0] = 11;
        lv.WarFlags[2].Guardians[1] = 255;
        lv.WarFlags[2].KillOnSight = 1u << 11;
        ok &= put(lvl, "armed.dat", fx_level_bytes(lv));
        ok &= put(lvl, "combat.dat", fx_combat_level());
    }
    {
        // Shots in flight: launchers charged past the homing mark and beams
        // let go at targets and by owners inside and outside the pool, soul
        // drains beside victims, and persuaded persons whose persuader is
        // wild (outside the pool, itself, a building-sized index, nobody).
        FxLevel lv;
        lv.Version = 18;
        const u8 kinds[] = {WEP_ROCKET_LAUNCHER, WEP_ROCKET_LAUNCHER, WEP_GUIDED_BEAM, WEP_CHARGED_BEAM, WEP_LASER,
            WEP_ELEC_LASER, WEP_SOUL_DRAIN, WEP_SOUL_DRAIN, WEP_PERSUADER_2, 0, 0, 0, 0, 0};
        const u32 targets[] = {30000, 3, 1, 999, 0, 2, 9, 10, 11, 1, 0, 0, 0, 0};
        const s16 owners[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 30000, -5, 10, 999, 0};
        s16 self = 1;
        for (size_t k = 0; k < sizeof(kinds); k++) {
            FxLevelThing t;
            t.Rec = fx_level_person(self, (u16)(200 + self), (u8)(k < 9 ? 2 : 5 + k % 2), 5000 + 80 * self,
                6000 + 60 * (self % 3), (u8)(k % 2 ? 1 : 4));
            TngUPerson &u = t.Rec.U.UPerson;
            u.CurrentWeapon = kinds[k];
            u.WeaponsCarried = (kinds[k] != 0) ? 1u << (kinds[k] - 1) : 0;
            u.WeaponEnergy = 2000;
            u.MaxEnergy = 2000;
            u.MaxHealth = 300;
            u.PersuadePower = 50;
            t.Rec.Health = 300;
            // Trigger held and pressed, charged beyond the homing mark.
            if (kinds[k] != 0) {
                t.Rec.Flag = 0x800u | 0x400u;
                u.WeaponTimer = (s16)(k % 2 ? 20 : 15);
            }
            t.Rec.PTarget = targets[k];
            t.Rec.Owner = owners[k];
            if (k >= 9)
                t.Rec.Flag |= 0x80000u;  // persuaded
            u.Target2 = (s16)(k * 7);
            lv.Things.push_back(t);
            self++;
        }
        lv.WarFlags[2].KillOnSight = (1u << 5) | (1u << 6);
        ok &= put(lvl, "flight.dat", fx_level_bytes(lv));
    }
    {
        // Groups that see each other: hostile relation rows of every kind, a
        // truce over them, an insane group and persons all around.
        FxLevel lv;
        lv.Version = 18;
        s16 self = 1;
        for (int g = 0; g < 6; g++) {
            for (int k = 0; k < 4; k++) {
                FxLevelThing t;
                t.Rec = fx_level_person(self, (u16)(100 + self), (u8)g, 6000 + 300 * k, 6000 + 400 * g, 1);
                TngUPerson &u = t.Rec.U.UPerson;
                u.WeaponsCarried = (k & 1) ? (1u << (WEP_UZI - 1)) : (1u << (WEP_LASER - 1));
                u.CurrentWeapon = (k == 2) ? WEP_UZI : 0;
                if (g == 5)
                    u.EffectiveGroup |= 0x80;
                u.Angle = (u8)(self & 7);
                lv.Things.push_back(t);
                self++;
            }
        }
        lv.WarFlags[0].KillOnSight = 0x3E;
        lv.WarFlags[1].KillIfWeaponOut = 0x3D;
        lv.WarFlags[2].KillIfArmed = 0x3B;
        lv.WarFlags[3].KillOnSight = 0x07;
        lv.WarFlags[3].Truce = 0x07;
        lv.WarFlags[4].KillOnSight = 0xFFFFFFFF;
        lv.WarFlags[4].KillIfWeaponOut = 0xFFFFFFFF;
        lv.WarFlags[4].KillIfArmed = 0xFFFFFFFF;
        lv.Miscs[0].Type = LvMsc_MGUN;
        lv.Miscs[0].X = 6300;
        lv.Miscs[0].Z = 6400;
        lv.Miscs[0].Group = 4;
        lv.Miscs[0].Weapon = 3;
        ok &= put(lvl, "sight.dat", fx_level_bytes(lv));
    }

    // Objective and netscan lines as campaign files write them.
    const std::filesystem::path otx = root / "fuzz_objective_text";
    const char *lines[] = {
        "GAME_OBJ_P_DEAD( Thing(12,345) )",
        "GAME_OBJ_MEM_G_ARRIVES( Group(4), Coord(8192,0,12288), Radius(6), Amount(2) )",
        "GAME_OBJ_MEM_G_NEAR( Thing(3,4), SecGroup(5), Amount(2), Radius(3), TextId(4), Flags(1) )",
        "GAME_OBJ_NONE( )",
        "GAME_OBJ_P_NEAR( Thing(1,2), SecThing(9), Coord(1,2,3), \"a, b\" )",
        "NETSCAN_OBJ_TARGET( Cost(1550), Coord(1000,0,300), Reward(700), Anim(2), Fld12(1), Fld13(2) )",
    };
    int k = 0;
    for (const char *line : lines)
        ok &= put(otx, "line" + std::to_string(k++) + ".txt", text_bytes(line));
    // The template-object reader: the sample set, plain and packed, a small
    // set with an animated quad, and the empty file.
    const std::filesystem::path prim = root / "fuzz_primveh";
    ok &= put(prim, "sample.obj", fx_primveh_bytes(fx_primveh_sample()));
    ok &= put(prim, "sample-packed.obj", rnc_test::rnc_pack(fx_primveh_bytes(fx_primveh_sample())));
    FxPrimFile small;
    small.floor_textures.resize(2);
    small.face_textures.resize(2);
    small.floor_textures[1].Page = 2;
    fx_prim_add_box(small, 40, 20, 60, 1, 1);
    small.faces4[0].Flags |= FACE_FLAG_ANIMATED;
    small.faces4[0].Texture = 10;
    small.faces4[1].Flags |= FACE_FLAG_POLE;
    ok &= put(prim, "small.obj", fx_primveh_bytes(small));
    ok &= put(prim, "empty.obj", Bytes{1, 0, 0, 0});
    // The mech animation library: the sample's, a longer one, and one with
    // a frame ring leading out of the frames.
    const std::filesystem::path mech = root / "fuzz_mech_dat";
    ok &= put(mech, "sample.dat", fx_mech_dat());
    FxBytes mech_long = fx_mech_dat();
    mech_long.resize(mech_long.size() + 64, 0x5A);
    ok &= put(mech, "longer.dat", mech_long);
    FxBytes mech_bad = fx_mech_dat();
    fx_mech_set_frame(mech_bad, 12, 1024, 2, 3);
    ok &= put(mech, "frame1024.dat", mech_bad);
    // The rules and mods readers: a selector byte (0 rules, 1 mods), then
    // the file: the sample's, and texts with the readers' faults.
    const std::filesystem::path rm = root / "fuzz_rules_mods";
    auto selected = [](uint8_t selector, const std::string &text) {
        Bytes out{selector};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    ok &= put(rm, "rules.bin", selected(0, fx_rules_ini_text()));
    ok &= put(rm, "rules-bad.bin",
              selected(0, "[engine]\nZoomMin = 0\nZoomMax = 65836\n[research]\nScientistsPerGroup = 0\n"
                          "ZoomMin = 9\n[scanner]\nScaleDotsCircles = Maybe\n"));
    ok &= put(rm, "cybmods.bin", selected(1, fx_cybmods_ini_text()));
    std::string many_mods = "[common]\nModsCount = 40\n";
    for (int i = 0; i < 20; i++)
        many_mods += "[mod" + std::to_string(i) + "]\nName = MODNAMETOOLONG" + std::to_string(i) +
                "\nCost = 70000\nResearchFunding = -5\n";
    ok &= put(rm, "cybmods-many.bin", selected(1, many_mods));

    // The weapon definitions reader: the sample's file, names alone, a count
    // above the table, no [common], and values the reader mends or refuses.
    const std::filesystem::path wep = root / "fuzz_weapons_ini";
    ok &= put(wep, "sample.ini", text_bytes(fx_weapons_ini_text()));
    ok &= put(wep, "names_only.ini", text_bytes(fx_weapons_ini_text(fx_weapon_kinds(), FX_WEAPON_KINDS, false)));
    std::string many_weapons = fx_weapons_ini_text(fx_weapon_kinds(), FX_WEAPON_KINDS);
    many_weapons.replace(many_weapons.find("WeaponsCount = 33"), 17, "WeaponsCount = 34");
    many_weapons += "\n[weapon33]\nName = BEYOND\nCost = 100\n";
    ok &= put(wep, "count34.ini", text_bytes(many_weapons));
    ok &= put(wep, "nocommon.ini", text_bytes("[weapon1]\nName = SMG\nRangeBlocks = 5\n"));
    ok &= put(wep, "corrupt.ini",
              text_bytes("[common]\nWeaponsCount = -1\nColour = red\n[weapon1]\nName = \"Very long name\"\n"
                         "RangeBlocks = -3\nCategory = 12\nCost = x\nHitDamage = 99999\n[weapon2]\nName =\n"
                         "Sprite = 300\nResearchFunding = -150\n"));

    // Interface sprite sets: a mode byte (0 small font, 1 buffer font,
    // 2 multicolour), entries and data room, the ".tab" length, the files.
    const std::filesystem::path sset = root / "fuzz_sprite_set";
    auto set_seed = [](uint8_t mode, uint8_t entries, uint8_t room, const FxSpriteSet &set) {
        Bytes out{mode, entries, room, (uint8_t)set.Tab.size(), (uint8_t)(set.Tab.size() >> 8)};
        out.insert(out.end(), set.Tab.begin(), set.Tab.end());
        out.insert(out.end(), set.Dat.begin(), set.Dat.end());
        return out;
    };
    const FxSpriteSet font1 = fx_sprite_set_build(fx_font_images(1, 255));
    FxSpriteSet person = fx_sprite_set_build(fx_multicolour_images(2));
    ok &= put(sset, "small-font.bin", set_seed(0, 223, 255, font1));
    ok &= put(sset, "small-font-short-area.bin", set_seed(0, 100, 60, font1));
    ok &= put(sset, "med-font.bin", set_seed(1, 0, 255, font1));
    ok &= put(sset, "multicolour.bin", set_seed(2, 8, 40, person));
    person.Tab[8] = 0xFF;   // a sprite's rows far past the data
    person.Tab[17] = 0x70;  // more rows than there are
    ok &= put(sset, "multicolour-corrupt.bin", set_seed(2, 8, 40, person));

    // Text layer: window width, height, first line, font and alignment, a
    // login name, spare room, then the text with markup.
    const std::filesystem::path txt = root / "fuzz_text";
    auto text_seed = [](uint8_t w, uint8_t h, uint8_t first, uint8_t font, const std::string &name, uint8_t spare,
                         const std::string &t) {
        Bytes out{w, h, first, font, (uint8_t)name.size()};
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(spare);
        out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    ok &= put(txt, "wrap.bin", text_seed(60, 40, 0, 3, "Zed", 8,
        "Agents of \\c3the syndicate\\c0 met \\l at the dock-yard.\\nReport back.\r\n"));
    ok &= put(txt, "narrow.bin", text_seed(3, 47, 1, 5, "", 0, "LONGWORDWITHOUTBREAKS"));
    ok &= put(txt, "controls.bin", text_seed(40, 20, 2, 0x43, "Ann", 1,
        std::string("\x01A\x0c" "B\x0e\x05" "C\x1b" "D\x1c\x1e\nE\nF\nG\n") + "\\"));
    ok &= put(txt, "login-cut.bin", text_seed(50, 30, 0, 0x81, "Somebody Long", 2, "\\l\\l\\l\\l"));
    // Text box and button: box x, y, width, height, draw speed, text speed,
    // flags (1 keep the scroll bar, 2 skip the opening, 4 notched button),
    // the script seed, then the text.
    const std::filesystem::path tbox = root / "fuzz_text_box";
    auto tbox_seed = [](std::initializer_list<uint8_t> head, const std::string &t) {
        Bytes out(head);
        out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    std::string many_lines;
    for (int i = 0; i < 60; i++)
        many_lines += "LINE " + std::to_string(i) + " OF THE BRIEF\n";
    ok &= put(tbox, "scroll.bin", tbox_seed({10, 10, 160, 100, 5, 7, 2, 1}, many_lines));
    ok &= put(tbox, "kept-bar.bin", tbox_seed({0, 0, 100, 40, 30, 39, 3, 9}, "SHORT TEXT"));
    ok &= put(tbox, "short-box.bin", tbox_seed({5, 5, 60, 12, 6, 1, 1, 3}, many_lines));
    ok &= put(tbox, "controls.bin", tbox_seed({20, 20, 200, 80, 6, 3, 4, 7},
        std::string("\x0e\x05" "COLOUR\x1b" "ONE\x1c\n\x0c" "HI\x0e") + "\x01TRANS\x1e"));
    // Mail texts as the brief page shows them: the colour code in front,
    // control codes, and one of 20000 bytes.
    ok &= put(tbox, "mail-codes.bin", tbox_seed({30, 72, 255, 200, 6, 3, 0, 5},
        std::string("\x0e\x03") + fx_mail_text() + "\x0e\x02" "RED\x0c" "HIGH\n\x1f\x1f" + fx_brief_text(1)));
    ok &= put(tbox, "mail-20000.bin", tbox_seed({30, 72, 255, 200, 6, 3, 2, 11}, std::string(20000, 'm')));
    // Interface strings: the sample file, one whose last string has no NUL,
    // 2500 strings, and the empty file.
    const std::filesystem::path gtx = root / "fuzz_guitext";
    ok &= put(gtx, "sample.dat", fx_guitext_bytes(fx_guitext_strings()));
    ok &= put(gtx, "unended.dat", text_bytes(std::string("ONE\0\0THREE", 10)));
    std::vector<std::string> many_strings;
    for (int i = 0; i < 2500; i++)
        many_strings.push_back("S" + std::to_string(i));
    ok &= put(gtx, "many.dat", fx_guitext_bytes(many_strings));
    ok &= put(gtx, "empty.dat", Bytes{});
    // Weapon and mod descriptions: a login name length byte, then the text;
    // the sample in CR LF and LF lines, unknown names, login-name codes.
    const std::filesystem::path wms = root / "fuzz_wms";
    ok &= put(wms, "sample-crlf.txt", text_bytes("\x05" + fx_wms_text("\r\n")));
    ok &= put(wms, "sample-lf.txt", text_bytes(std::string(1, '\0') + fx_wms_text("\n")));
    ok &= put(wms, "unknown.txt", text_bytes("\x03[WEAPONS]\r\nNOSUCH\r\nLost\r\n" + std::string(fx_weapon_name(1))
        + "\r\nKept \\c3red\\c0\\h\r\n[MODS]\r\nNOSUCH\r\nLost\r\n" + fx_cybmod_name(1) + "\r\nMod\\"));
    ok &= put(wms, "login.txt", text_bytes("\x1b[W]\n" + std::string(fx_weapon_name(2)) + "\n\\l\\l\\L\\n\n"
        + fx_weapon_name(3) + "\nNext \\l\n"));
    // Stored key tables (104 bytes of keyboard codes, 208 of controller
    // masks, the controller type), then key states, modifiers, language,
    // controller 0's buttons and button count.
    const std::filesystem::path gk = root / "fuzz_gamekeys";
    auto key_tables = [](u16 code_base, u32 mask_fill, u8 type) {
        Bytes out;
        for (int k = 0; k < 52; k++)
            fx_put_u16(out, (u16)(code_base + k));
        for (int k = 0; k < 52; k++)
            fx_put_u32(out, mask_fill ? mask_fill : (1u << (k % 32)) | (k >= 32 ? 0x3u : 0u));
        fx_put_u8(out, type);
        return out;
    };
    auto key_state = [](Bytes t, u8 pressed_from, u8 shift, u8 lang, u32 buttons, u32 count) {
        for (int c = 0; c < 256; c++)
            fx_put_u8(t, (u8)(c >= pressed_from ? 1 : 0));
        fx_put_u8(t, shift);
        fx_put_u8(t, lang);
        fx_put_u32(t, buttons);
        fx_put_u32(t, count);
        fx_put_u8(t, 30);
        return t;
    };
    ok &= put(gk, "plain.bin", key_state(key_tables(1, 0, 17), 0, 0, 0, 0x3, 27));
    ok &= put(gk, "french.bin", key_state(key_tables(10, 0, 17), 16, 4, 1, 0x2001, 40));
    ok &= put(gk, "wild.bin", key_state(key_tables(0xFFC0, 0xFFFFFFFF, 255), 200, 0xFF, 2, 0xFFFFFFFF, 0x7FFFFFFF));
    ok &= put(gk, "tables-only.bin", key_tables(200, 0, 0));
    // Save games: a plain version 8 file as it stands, and payloads of
    // several versions after their version byte (the target adds the check
    // value and the scrambling).
    const std::filesystem::path sv = root / "fuzz_save";
    {
        FxSaveFields fields;
        fields.Version = 8;
        FxBytes payload = fx_save_payload(fields);
        ok &= put(sv, "plain-v8.sav", fx_save_file("SEED", (u32)payload.size(), 8, payload, fx_save_check(payload)));
        for (u32 ver : {2u, 5u, 11u, 12u}) {
            fields.Version = ver;
            FxBytes seed{(u8)ver};
            FxBytes p = fx_save_payload(fields);
            seed.insert(seed.end(), p.begin(), p.end());
            ok &= put(sv, "payload-v" + std::to_string(ver) + ".bin", seed);
        }
        fields = FxSaveFields{};
        fields.NextEmail = 25;
        fields.NextBrief = 12;
        fields.NewMail = 29;
        FxBytes full{12};
        FxBytes p = fx_save_payload(fields);
        full.insert(full.end(), p.begin(), p.end());
        ok &= put(sv, "payload-full-mail.bin", full);
    }
    // User settings of every version, and a salt file.
    const std::filesystem::path us = root / "fuzz_settings";
    for (u32 ver : {0u, 1u, 2u, 3u, 9u}) {
        FxSettingsFields fields;
        fields.Version = ver;
        ok &= put(us, "settings-v" + std::to_string(ver) + ".ini", fx_user_settings(fields));
    }
    ok &= put(us, "keys.dat", FxBytes{1, 2, 3, 4, 5, 6, 7, 8});
    // A save and a settings file as the storage and controls pages write
    // them.
    {
        Bytes screen_save, screen_settings;
        ok &= write_screen_files(&screen_save, &screen_settings);
        ok &= put(sv, "storage-page.sav", screen_save);
        ok &= put(us, "controls-page.ini", screen_settings);
    }
    // Campaign files, cities and campaign texts: a selector byte (reader =
    // byte % 6, its argument byte / 6), then the file. The sample's files,
    // and damaged ones for each limit the readers keep.
    const std::filesystem::path cmp = root / "fuzz_campaign";
    auto campaign_seed = [](uint8_t reader, uint8_t arg, const std::string &file) {
        Bytes out{(uint8_t)(reader + 6 * arg)};
        out.insert(out.end(), file.begin(), file.end());
        return out;
    };
    ok &= put(cmp, "missions.bin", campaign_seed(0, 0, fx_campaign_ini_text()));
    ok &= put(cmp, "missions-many.bin", campaign_seed(0, 0, fx_campaign_ini_big_text(12, 3)));
    ok &= put(cmp, "missions-count.bin", campaign_seed(0, 0, "[common]\nMissionsCount = 500\n[mission119]\nMapNo = 1\n"));
    ok &= put(cmp, "missions-netscan-key.bin",
        campaign_seed(0, 0, "[common]\nMissionsCount = 2\n[mission1]\n[missnetscan1]\nN999 = NETSCAN_OBJ_TARGET( )\n"
                            "N254 = NETSCAN_OBJ_VIDEO( Anim(1) )\n"));
    ok &= put(cmp, "missions-triggers.bin",
        campaign_seed(0, 0, "[common]\nMissionsCount = 3\n[mission1]\nSuccessTrigger = 3 2 1\nSpecialTrigger = 2\n"
                            "ImmediateNextOnSuccess = True\n[mission2]\nSpecialTrigger = 1\n"));
    ok &= put(cmp, "campaign-list.bin", campaign_seed(1, 0, fx_campaign_ini_text()));
    ok &= put(cmp, "cities.bin", campaign_seed(2, 1, fx_cities_ini_text()));
    ok &= put(cmp, "cities-count.bin", campaign_seed(2, 30, "[common]\nCityCount = 60\n[city49]\nCoord = -32768 32767\n"));
    ok &= put(cmp, "netscan.bin", campaign_seed(3, 1, fx_sample_netscan_text()));
    ok &= put(cmp, "netscan-short.bin", campaign_seed(3, 41, "[0101]\r\none line only"));
    ok &= put(cmp, "names.bin", campaign_seed(4, 2, fx_sample_names_text()));
    ok &= put(cmp, "names-no-end.bin", campaign_seed(4, 7, "# x\r\n7.no line end"));
    ok &= put(cmp, "city-text.bin", campaign_seed(5, 3, fx_sample_city_text()));
    ok &= put(cmp, "city-text-no-end.bin", campaign_seed(5, 40, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ncity"));
    // Packet recordings (campaign 0, mission 1 of map 1, level 1): the
    // header, the lobby records of types 14, 15, 8 and 19 (26 bytes each),
    // then per turn and user a code, four parameters when its low byte is
    // not 0, and a seed word. Two users; broken files as the tests have them.
    const std::filesystem::path recs = root / "fuzz_recording";
    auto le16 = [](Bytes &b, uint16_t v) {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    };
    auto rec_header = [&](uint16_t level) {
        Bytes b = {'P', 'C', 'K', 'T'};
        for (uint16_t v : {(uint16_t)0, (uint16_t)1, (uint16_t)1, level})
            le16(b, v);
        return b;
    };
    auto lobby = [](uint8_t type, std::initializer_list<std::pair<int, uint8_t>> bytes) {
        Bytes r(26, 0);
        r[0] = type;
        for (auto [at, v] : bytes)
            r[at] = v;
        return r;
    };
    auto join_bytes = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes weapons = lobby(14, {{1, 0x06}, {5, 0x06}, {17, 0x01}});
    const Bytes fourpacks = lobby(15, {{1, 2}, {6, 1}, {21, 0x0F}});
    const Bytes faction = lobby(8, {{13, 1}, {14, 0}, {17, 1}});
    const Bytes seed = lobby(19, {{1, 0x34}, {2, 0x12}, {3, 0x5C}, {4, 0xD1}, {5, 2}});
    Bytes turns;
    // Agents of the target's world are things 1-4.
    auto rec_slot = [&](uint16_t code, uint16_t data, int16_t x, int16_t y, int16_t z) {
        le16(turns, code);
        if ((code & 0xFF) != 0)
            for (uint16_t v : {data, (uint16_t)x, (uint16_t)y, (uint16_t)z})
                le16(turns, v);
        le16(turns, 0x1234);
    };
    rec_slot(11, 1, 2600, 0, 2400); rec_slot(0, 0, 0, 0, 0);
    rec_slot(0, 0, 0, 0, 0); rec_slot(12, 2, 0, 0, 600);
    rec_slot(0x8000, 0, 0, 0, 0); rec_slot(0x8000, 0, 0, 0, 0);
    rec_slot(35, 1, 60, 0, 0); rec_slot(13, 2, 0, 0, 0);
    rec_slot(0, 0, 0, 0, 0); rec_slot(25, 2, 500, 0, 0);
    rec_slot(2, 0, 0, 0, 0); rec_slot(0, 0, 0, 0, 0);
    const Bytes whole = join_bytes({rec_header(1), weapons, fourpacks, faction, seed, turns});
    ok &= put(recs, "two-users.bin", whole);
    ok &= put(recs, "other-level.bin", join_bytes({rec_header(20), weapons, fourpacks, faction, seed}));
    ok &= put(recs, "short-header.bin", Bytes(whole.begin(), whole.begin() + 7));
    Bytes bad_magic = whole;
    bad_magic[3] = 'X';
    ok &= put(recs, "bad-magic.bin", bad_magic);
    ok &= put(recs, "type-12.bin", join_bytes({rec_header(1), lobby(12, {}), seed, turns}));
    ok &= put(recs, "double-mode-9.bin", join_bytes({rec_header(1), lobby(8, {{17, 9}}), seed, turns}));
    ok &= put(recs, "cut-turn.bin", Bytes(whole.begin(), whole.end() - 5));
    ok &= put(recs, "no-seed.bin", join_bytes({rec_header(1), weapons, fourpacks, faction}));
    // Shot orders: at things in and out of the pool, at faces in and out of
    // those in use, and a weapon change.
    turns.clear();
    rec_slot(30, 1, 3, 0, 0); rec_slot(30, 2, 999, 0, 0);
    rec_slot(56, 1, 2600, 4, 2400); rec_slot(57, 2, 2600, -30000, 2400);
    rec_slot(30, 1, -1500, 0, 0); rec_slot(56, 2, 2600, 32767, 2400);
    rec_slot(33, 1, 1, 1, 0); rec_slot(0x8000 | 26, 2, 2600, 0, 2400);
    ok &= put(recs, "shots.bin", join_bytes({rec_header(1), weapons, fourpacks, faction, seed, turns}));
    // HUD panel layouts: the sample's, and texts with the faults the reader
    // and the stretch mend.
    const std::filesystem::path hud = root / "fuzz_hud_layout";
    ok &= put(hud, "sample-0.bin", text_bytes(fx_hud_layout_ini_text(0)));
    ok &= put(hud, "sample-1.bin", text_bytes(fx_hud_layout_ini_text(1)));
    ok &= put(hud, "sample-3.bin", text_bytes(fx_hud_layout_ini_text(3)));
    ok &= put(hud, "count-40.bin", text_bytes("[common]\nPanelsCount = 40\n[panel0]\nSprite = 9999 1 2\n"
                                              "OwningPanel = 77\nIdent = 9\n[panel33]\nSprite = 3 3 3\n"));
    ok &= put(hud, "count-negative.bin", text_bytes("[common]\nPanelsCount = -3\n[shifts]\nWepFourpackSize = 7\n"));
    ok &= put(hud, "owned-tall.bin",
        text_bytes("[common]\nPanelsCount = 3\n[panel0]\nScreenPos = 0 0\nScreenSize = 40 10\nSprite = 1 0 0\n"
                   "Flags = RepositionVertc ResizeProporVertc\n[panel1]\nScreenPos = 0 20\nScreenSize = 40 480\n"
                   "Sprite = 2 -1 -1\nOwningPanel = 0\nFlags = RepositionWithParent RepositionToAfter\n[panel2]\n"
                   "ScreenPos = 0 480\nSprite = 3 3 3\nFlags = ResizeProporVertc FillRemainingVertc\n"));
    ok &= put(hud, "flags.bin",
        text_bytes("[common]\nPanelsCount = 1\n[panel0]\nSprite = 1 2 3\nFlags = Enabled SpritesInLineHoriz Glowing\n"
                   "Type = Objective\n[colour]\nText = 1 2\n"));
    // Animation tables with the multicolour sprites: a scale byte, a
    // versions word, the lengths of the ".tab", ".dat", starts and frames,
    // then the files and the elements. The sample's, and small ones with a
    // cyclic element chain, an element in version slot 9 and a frame of
    // 300 rows.
    const std::filesystem::path anim = root / "fuzz_anim_draw";
    auto anim_seed = [](uint8_t scale, uint16_t versions, const FxSpriteSet &set, const FxAnimTables &t) {
        Bytes out{scale, (uint8_t)versions, (uint8_t)(versions >> 8)};
        for (size_t len : {set.Tab.size(), set.Dat.size(), t.Nstart.size(), t.Frames.size()}) {
            out.push_back((uint8_t)len);
            out.push_back((uint8_t)(len >> 8));
        }
        for (const FxBytes *b : {&set.Tab, &set.Dat, &t.Nstart, &t.Frames, &t.Elements})
            out.insert(out.end(), b->begin(), b->end());
        return out;
    };
    const FxSpriteSet msprites = fx_sprite_set_build(fx_multicolour_images());
    const FxAnimTables sample_anims = fx_sample_anim_tables();
    ok &= put(anim, "sample.bin", anim_seed(64, 0, msprites, sample_anims));
    ok &= put(anim, "sample-scaled.bin", anim_seed(96, 0x1249, msprites, sample_anims));
    auto put16 = [](FxBytes &b, size_t at, uint16_t v) {
        if (b.size() < at + 2)
            b.resize(at + 2, 0);
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
    };
    // Sprites 1 (8 x 150) and 2 (4 x 4); element e: sprite, x, y, flags, next.
    const FxSpriteSet small_set =
        fx_sprite_set_build({fx_image_new(1, 1, 1), fx_image_new(8, 150, 40), fx_image_new(4, 4, 50)});
    auto small_tables = [&](std::initializer_list<std::array<int, 5>> els) {
        FxAnimTables t;
        uint16_t e = 1;
        for (const auto &el : els) {
            put16(t.Elements, 10 * (size_t)e, (uint16_t)(el[0] * 6));
            put16(t.Elements, 10 * (size_t)e + 2, (uint16_t)(el[1] * 2));
            put16(t.Elements, 10 * (size_t)e + 4, (uint16_t)(el[2] * 2));
            put16(t.Elements, 10 * (size_t)e + 6, (uint16_t)el[3]);
            put16(t.Elements, 10 * (size_t)e + 8, (uint16_t)el[4]);
            e++;
        }
        // Frame 0 empty, frame 1 the elements from 1, a ring of one.
        put16(t.Frames, 14, 1);
        put16(t.Frames, 8, 1);
        t.Frames[10] = 40;
        t.Frames[11] = 200;
        for (int k = 0; k < 8; k++)
            put16(t.Nstart, 2 * (size_t)k, 1);
        return t;
    };
    ok &= put(anim, "cyclic-chain.bin", anim_seed(80, 0, small_set, small_tables({{2, 0, 0, 0, 2}, {2, 4, 0, 0, 1}})));
    ok &= put(anim, "slot-9.bin",
        anim_seed(70, 0, small_set, small_tables({{2, 0, 0, 0, 2}, {2, 4, 0, 9 << 4, 0}})));
    ok &= put(anim, "tall-frame.bin",
        anim_seed(64, 0, small_set, small_tables({{1, 0, -300, 0, 2}, {1, 0, -150, 0, 3}, {2, 0, 0, 0, 0}})));


    // Sample files: WAVE and VOC tones of every layout, and damaged ones (each
    // refusal of the walkers, an endless repeat of nothing).
    const std::filesystem::path smp = root / "fuzz_sample_file";
    auto patch32 = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    const Bytes wave8 = fx_wave_tone(11025, 1, 8, 440, 0.05, 0.5);
    ok &= put(smp, "mono8.wav", wave8);
    ok &= put(smp, "stereo8-odd.wav", fx_wave_tone(22050, 2, 8, 440, 0.02, 0.5, true));
    ok &= put(smp, "mono16-odd.wav", fx_wave_tone(8000, 1, 16, 440, 0.03, 0.5, true));
    ok &= put(smp, "stereo16.wav", fx_wave_tone(22050, 2, 16, 440, 0.02, 0.5));
    ok &= put(smp, "not-pcm.wav", patch32(wave8, 20, 3));
    ok &= put(smp, "no-data.wav", Bytes(wave8.begin(), wave8.begin() + 36));
    ok &= put(smp, "data-past-end.wav", patch32(wave8, 40, 0x7FFFFFF0));
    const FxBytes pcm8 = fx_tone_pcm(10000, 1, 8, 440, 0.01, 0.5);
    ok &= put(smp, "tone.voc", fx_voc_tone(10000, 440, 0.05, 0.5));
    ok &= put(smp, "blocks.voc",
              fx_voc_image({fx_voc_marker(1), fx_voc_repeat(2), fx_voc_sound(156, pcm8), fx_voc_repeat_end(),
                            fx_voc_extended(39936, true), fx_voc_sound(0, pcm8),
                            fx_voc_new_format(8000, 16, 2, fx_tone_pcm(8000, 2, 16, 440, 0.01, 0.5)),
                            fx_voc_terminator()}));
    ok &= put(smp, "short-sound.voc", fx_voc_image({FxVocBlock{FX_VOC_SOUND, {1}}, fx_voc_terminator()}));
    ok &= put(smp, "short-new.voc", fx_voc_image({FxVocBlock{FX_VOC_NEW_FORMAT, FxBytes(11)}, fx_voc_terminator()}));
    ok &= put(smp, "lonely-extended.voc", fx_voc_image({fx_voc_extended(39936, false), fx_voc_terminator()}));
    Bytes cut_voc = fx_voc_image({fx_voc_sound(156, pcm8)});
    cut_voc.resize(cut_voc.size() - 10);
    ok &= put(smp, "block-past-end.voc", cut_voc);
    ok &= put(smp, "endless-nothing.voc",
              fx_voc_image({fx_voc_repeat(0xFFFF), fx_voc_marker(1), fx_voc_repeat_end(), fx_voc_terminator()}));
    ok &= put(smp, "end-without-start.voc",
              fx_voc_image({fx_voc_repeat_end(), fx_voc_sound(156, pcm8), fx_voc_terminator()}));
    // XMIDI images (the song number first): the writer's songs and damaged
    // ones (sizes past the end, a CAT with too few forms, no EVNT, a size of
    // 0xFFFFFFF8).
    const std::filesystem::path xmi = root / "fuzz_xmidi";
    auto numbered = [](int8_t number, const FxBytes &image) {
        Bytes b(1, (uint8_t)number);
        b.insert(b.end(), image.begin(), image.end());
        return b;
    };
    const FxBytes two_songs = fx_xmi_image({fx_xmi_song(60, 4), fx_xmi_song(48, 4)});
    ok &= put(xmi, "cat-song0.bin", numbered(0, two_songs));
    ok &= put(xmi, "cat-song1.bin", numbered(1, two_songs));
    ok &= put(xmi, "form.bin", numbered(0, fx_xmi_song(60, 3)));
    ok &= put(xmi, "timb.bin", numbered(0, fx_xmi_image({fx_xmi_form(fx_xmi_events(0, {{60, 90, 10, 10}}), true)})));
    FxBytes xmi_past = two_songs;
    fx_put_be32_at(xmi_past, 26, (uint32_t)xmi_past.size());
    ok &= put(xmi, "cat-past-end.bin", numbered(0, xmi_past));
    ok &= put(xmi, "cat-too-few.bin", numbered(2, two_songs));
    ok &= put(xmi, "no-evnt.bin", numbered(0, fx_xmi_image({fx_xmi_form({}, true, false)})));
    FxBytes huge = two_songs;
    fx_put_be32_at(huge, 26, 0xFFFFFFF8u);
    ok &= put(xmi, "size-fffffff8.bin", numbered(0, huge));
    // Ogg track files: mono and stereo tones, and damaged ones.
    const std::filesystem::path ogg = root / "fuzz_ogg_track";
    const FxBytes mono = fx_ogg_tone(22050, 1, 440.0, 0.5, 0.5);
    ok &= put(ogg, "mono.ogg", mono);
    ok &= put(ogg, "stereo.ogg", fx_ogg_tone(11025, 2, 660.0, 0.5, 0.5));
    ok &= put(ogg, "truncated.ogg", Bytes(mono.begin(), mono.begin() + (long)mono.size() / 2));
    ok &= put(ogg, "six-channels.ogg", fx_ogg_tone(8000, 6, 440.0, 0.2, 0.5));
    ok &= put(ogg, "not-ogg.ogg", mixed_data(600, 7));
    // Driver .INI files.
    const std::filesystem::path aini = root / "fuzz_ail_ini";
    ok &= put(aini, "sb16.ini",
              text_bytes("; digital driver\nDRIVER sb16.dig\nDEVICE Sound Blaster 16\nIO_ADDR 220\nIRQ 5\n"
                         "DMA_8_bit 1\nDMA_16_bit 5\n"));
    ok &= put(aini, "no-device.ini", text_bytes("DRIVER opl3.mdi\nIRQ 7\n"));
    ok &= put(aini, "long.ini", text_bytes("DRIVER " + std::string(150, 'x') + "\r\nDEVICE   d  \r\n"));
    // The sample heap: a bank file as the head (its length first), then
    // operation pairs: plays, stops, sample ends and turns.
    {
        const std::filesystem::path hp = root / "fuzz_sound_heap";
        auto heap_input = [](const Bytes &bank, const Bytes &ops) {
            Bytes b;
            fx_put_u32(b, (uint32_t)bank.size());
            b.insert(b.end(), bank.begin(), bank.end());
            b.insert(b.end(), ops.begin(), ops.end());
            return b;
        };
        std::vector<FxBytes> samples;
        for (int i = 0; i < 6; i++)
            samples.push_back(fx_wave_tone(22050, 1, 16, 300 + 50 * i, 0.01 * (i + 1), 0.5));
        samples.push_back(FxBytes());  // a 0-byte sample
        std::vector<std::vector<FxBank>> columns(9);
        columns[2] = {fx_sample_bank(samples)};
        columns[6] = {fx_sample_bank(samples)};
        const Bytes sound = fx_sound_dat(columns);
        const uint32_t directory = fx_get_u32(&sound[sound.size() - 4]);
        const size_t row = directory + 18 + 2 * 16;
        const Bytes ops = {0, 0x00, 1, 0x40, 2, 0x10, 3, 0x03, 0, 0x02, 2, 0x00, 5, 0x01, 3, 0x00, 7, 0x00, 2, 0x50, 7};
        ok &= put(hp, "plays.bin", heap_input(sound, ops));
        ok &= put(hp, "small-heap.bin", heap_input(sound, Bytes{1, 0x00, 1, 0x00, 2, 0x00, 3, 0x00, 4, 0x00, 6}));
        ok &= put(hp, "short-file.bin", heap_input(Bytes(sound.begin(), sound.begin() + 60), ops));
        ok &= put(hp, "table-past-end.bin", heap_input(patch32(sound, row, 0xFFFFFF00u), ops));
        ok &= put(hp, "table-size-ffffffe0.bin", heap_input(patch32(sound, row + 8, 0xFFFFFFE0u), ops));
        const uint32_t table = fx_get_u32(&sound[row]);
        ok &= put(hp, "entry-past-file.bin", heap_input(patch32(sound, table + 32 * 2 + 26, 0x7FFFFF00u), ops));
    }
    // Bank files: sound and music banks, plain and packed, and damaged ones.
    const std::filesystem::path bnk = root / "fuzz_sound_bank";
    {
        std::vector<FxBytes> samples;
        for (int i = 0; i < 4; i++)
            samples.push_back(fx_wave_tone(11025, 1, 8, 300 + 100 * i, 0.01, 0.5));
        FxBank plain = fx_sample_bank(samples);
        FxBank packed;
        packed.Data = rnc_test::rnc_pack(plain.Data);
        packed.Table = rnc_test::rnc_pack(plain.Table);
        packed.DataRoom = (u32)plain.Data.size();
        packed.TableRoom = (u32)plain.Table.size();
        std::vector<std::vector<FxBank>> columns(9);
        columns[2] = {plain, packed};
        columns[6] = {plain};
        const Bytes sound = fx_sound_dat(columns);
        ok &= put(bnk, "sound.dat", sound);
        std::vector<std::vector<FxBank>> music(4);
        music[2] = {fx_song_bank({FxBytes(40, 1), FxBytes(60, 2)})};
        music[0] = {fx_song_bank({FxBytes(20, 3)})};
        ok &= put(bnk, "music.dat", fx_music_dat(music));
        const size_t trailer = sound.size() - 76;
        const uint32_t directory = fx_get_u32(&sound[sound.size() - 4]);
        ok &= put(bnk, "short.dat", Bytes(sound.begin(), sound.begin() + 74));
        ok &= put(bnk, "directory-past-end.dat", patch32(sound, sound.size() - 4, 0xFFFFFFF0u));
        ok &= put(bnk, "sizes-ffffffff.dat", patch32(patch32(sound, trailer + 16, 0xFFFFFFFFu), trailer + 20, 0xFFFFFFFFu));
        Bytes huge = sound;
        huge[directory + 4] = 0xFF;
        huge[directory + 5] = 0xFF;
        ok &= put(bnk, "huge-bank-count.dat", huge);
        ok &= put(bnk, "entry-past-block.dat",
                  patch32(sound, fx_get_u32(&sound[directory + 18 + 32]) + 32 * 2 + 26, 0x10000u));
        FxBank big;
        big.Data = rnc_test::rnc_pack(FxBytes(3000, 9));
        big.Table = plain.Table;
        std::vector<std::vector<FxBank>> bigcol(9);
        bigcol[2] = {big};
        ok &= put(bnk, "rnc-above-buffer.dat", fx_sound_dat(bigcol));
    }
    // The bat-and-ball game's zone: file length (255: none), the file, then
    // persons of five bytes (cell X, cell Z, flags, weapon, frames).
    const std::filesystem::path bnb = root / "fuzz_bnb";
    ok &= put(bnb, "sample-zone-agent.bin", Bytes{4, 40, 70, 60, 58, 50, 64, 1, 7, 40, 50, 64, 1, 7, 63, 70, 64, 1, 7, 10});
    ok &= put(bnb, "agent-leaves.bin", Bytes{4, 1, 1, 3, 3, 2, 2, 1, 7, 63, 2, 2, 3, 7, 5, 9, 9, 1, 6, 5});
    ok &= put(bnb, "missing-file-cell-0.bin", Bytes{255, 0, 0, 1, 7, 63, 0, 0, 0, 7, 4});
    ok &= put(bnb, "short-file.bin", Bytes{2, 9, 9, 0, 0, 1, 7, 20});
    ok &= put(bnb, "beyond-the-map.bin", Bytes{4, 255, 255, 200, 128, 127, 127, 1, 7, 63, 127, 127, 1, 7, 63});
    // World map outlines: flags, seven lengths (0xFFFF: missing), the files.
    const std::filesystem::path wmo = root / "fuzz_world_outlines";
    auto outline_seed = [](uint8_t flags, const std::vector<FxBytes> &files, const std::vector<uint16_t> &lens) {
        Bytes out{flags};
        for (uint16_t l : lens) {
            out.push_back((uint8_t)l);
            out.push_back((uint8_t)(l >> 8));
        }
        for (const FxBytes &f : files)
            out.insert(out.end(), f.begin(), f.end());
        return out;
    };
    std::vector<FxBytes> sample_outlines;
    std::vector<uint16_t> sample_lens;
    for (int i = 0; i < FX_LANDMASSES; i++) {
        sample_outlines.push_back(fx_world_landmass(i));
        sample_lens.push_back((uint16_t)sample_outlines.back().size());
    }
    sample_outlines.push_back(fx_world_borders());
    sample_lens.push_back((uint16_t)sample_outlines.back().size());
    ok &= put(wmo, "sample.bin", outline_seed(0x06, sample_outlines, sample_lens));
    ok &= put(wmo, "sample-skipped.bin", outline_seed(0x03, sample_outlines, sample_lens));
    std::vector<uint16_t> odd_lens = sample_lens;
    odd_lens[0] = (uint16_t)(odd_lens[0] + 300);  // longer: the next file's bytes follow
    odd_lens[2] = 0xFFFF;
    odd_lens[4] = 7;
    ok &= put(wmo, "long-short-missing.bin", outline_seed(0x04, sample_outlines, odd_lens));
    std::vector<FxBytes> far(FX_LANDMASSES + 1, FxBytes(400, 0x7F));
    ok &= put(wmo, "far-points.bin", outline_seed(0x05, far, std::vector<uint16_t>(FX_LANDMASSES + 1, 400)));

    // Lobby records: the host's number, the number of cities, then eight
    // 26-byte records (type, then the progress layout or a chat text).
    const std::filesystem::path lobby_dir = root / "fuzz_lobby";
    {
        auto records = [](uint8_t host, std::initializer_list<std::pair<int, Bytes>> recs) {
            Bytes out = {host, 10};
            Bytes body(8 * 26, 0);
            for (int p = 0; p < 8; p++)
                body[p * 26] = 17;
            for (const auto &r : recs)
                std::copy(r.second.begin(), r.second.end(), body.begin() + r.first * 26);
            out.insert(out.end(), body.begin(), body.end());
            return out;
        };
        auto progress = [](uint8_t type, uint8_t team, uint8_t faction, uint8_t tech, uint8_t city) {
            Bytes r(26, 0);
            r[0] = type;
            r[1] = 0x88;
            r[2] = 0x13;  // 5000 credits
            r[5] = team;
            r[6] = faction;
            r[7] = tech;
            r[8] = city;
            return r;
        };
        Bytes eject = progress(12, 1, 1, 3, 2);
        eject[20] = 9;
        ok &= put(lobby_dir, "eject-9.bin", records(0, {{0, eject}}));
        ok &= put(lobby_dir, "team-7.bin", records(0, {{1, progress(7, 7, 1, 3, 2)}}));
        Bytes chat(26, 0);
        chat[0] = 10;
        for (int i = 0; i < 24; i++)
            chat[1 + i] = (uint8_t)('A' + i);
        chat[25] = 'Z';
        ok &= put(lobby_dir, "chat-24.bin", records(0, {{2, chat}}));
        Bytes options = progress(6, 1, 1, 3, 2);
        options[18] = 0x08;
        ok &= put(lobby_dir, "host-only-from-client.bin", records(0, {{3, options}, {4, progress(9, 1, 1, 3, 200)}}));
        Bytes paint = progress(11, 1, 1, 3, 2);
        paint[9] = 0xFF;
        paint[10] = 0x7F;
        paint[19] = 4;
        ok &= put(lobby_dir, "paint-seed-progress.bin",
            records(0, {{0, paint}, {1, progress(4, 1, 2, 9, 2)}, {2, Bytes{19, 1, 2, 3, 4, 5, 0}}}));
    }
    // Lock step: mask, flags (bit 0 IPX, bits 1-2 the result, bits 3-5 the
    // local player), players, present bytes before and after, then packets.
    const std::filesystem::path lockstep = root / "fuzz_lockstep";
    {
        auto head = [](uint8_t mask, uint8_t flags, uint8_t players, uint8_t gone) {
            Bytes out = {mask, flags, players};
            for (int i = 0; i < 8; i++)
                out.push_back(1);
            for (int i = 0; i < 8; i++)
                out.push_back(i == gone ? 0 : 1);
            return out;
        };
        Bytes ipx = head(0x07, 0x01, 1, 9);
        for (int p = 0; p < 8; p++) {
            Bytes pkt(48, 0);
            pkt[0] = 11;  // a walk of the player's first agent
            pkt[2] = (uint8_t)(1 + p * 4);
            pkt[44] = 0x78;
            pkt[45] = 0x56;
            pkt[46] = 0x34;
            pkt[47] = (uint8_t)(p == 2 ? 0x13 : 0x12);
            ipx.insert(ipx.end(), pkt.begin(), pkt.end());
        }
        ok &= put(lockstep, "ipx-odd-one.bin", ipx);
        Bytes timeout = head(0x07, 0x01 | 0x02, 1, 1);
        ok &= put(lockstep, "ipx-timeout.bin", timeout);
        ok &= put(lockstep, "ipx-host-lost.bin", head(0x03, 0x01 | 0x04, 0, 9));
        Bytes serial = head(0x03, 0x08, 0, 9);
        for (int p = 0; p < 8; p++) {
            Bytes sh = {11, 0, (uint8_t)(1 + p * 4), 0, 0x10, 0, 0, 0, 0x20, 0, 0x78};
            serial.insert(serial.end(), sh.begin(), sh.end());
        }
        ok &= put(lockstep, "serial.bin", serial);
        ok &= put(lockstep, "serial-failed.bin", head(0x03, 0x02, 0, 9));
    }

    // IPX: datagrams for a host (machine 0) and a client (machine 1); the
    // first records only let the host's name check pass.
    const std::filesystem::path ipx = root / "fuzz_ipx";
    {
        auto record = [](Bytes &out, uint8_t machine, const FxBytes &pkt) {
            out.push_back(machine);
            out.push_back((uint8_t)pkt.size());
            out.push_back((uint8_t)(pkt.size() >> 8));
            out.insert(out.end(), pkt.begin(), pkt.end());
        };
        u8 host[6], client[6];
        fx_ipx_node(host, 127, 0, 0, 1, 0x4E20);
        fx_ipx_node(client, 127, 0, 0, 1, 0x4E21);
        const u8 *nodes[8] = {host, client};
        const char *names[8] = {"Host", "Client"};
        auto session = [&](int bad_kind) {
            Bytes out;
            for (int i = 0; i < 70; i++)
                record(out, 0, {});
            record(out, 0, fx_ipx_header({0x1234, "ALPHA", "Client", client, 0, 2, 0, 0}));
            if (bad_kind >= 0) {
                const FxBytes bad = fx_ipx_bad_packet((FxIpxBadKind)bad_kind, 0x1234, "ALPHA", host, client, 48);
                record(out, bad_kind == FX_IPX_EXCHANGE_WRONG_SIZE ? 0 : 1, bad);
            }
            for (int i = 0; i < 3; i++)
                record(out, 1, fx_ipx_announcement({0x1234, "ALPHA", "Host", host, 0, 1, 0, 2}, nodes, names, 2, 8));
            for (int32_t seq = 0; seq < 2; seq++) {
                record(out, 0, fx_ipx_exchange({0x1234, "ALPHA", "Client", client, seq + 1, 3, 1, 2}, 48, 0x21));
                record(out, 1, fx_ipx_exchange({0x1234, "ALPHA", "Host", host, seq, 3, 0, 2}, 8 * 48, 0x12));
            }
            return out;
        };
        ok &= put(ipx, "session.bin", session(-1));
        for (int k = 0; k < FX_IPX_BAD_KINDS; k++)
            ok &= put(ipx, std::string(fx_ipx_bad_name((FxIpxBadKind)k)) + ".bin", session(k));
    }

    // The serial link: byte streams as a link receives them, laid out for
    // 11-byte slots; the modem's texts; the cable session layer's records.
    {
        const std::filesystem::path sf = root / "fuzz_serial_frames";
        TqCommLink tabs;
        comm_link_tables(&tabs);
        auto data_frame = [](Bytes &out, const Bytes &d, uint8_t seq, bool bad_check) {
            u8 st[256];
            const s32 len = comm_stuff(d.data(), (s32)d.size(), st);
            out.insert(out.end(), {COMM_FR_DATA, (uint8_t)len, (uint8_t)(comm_data_check((u8)len, seq, st) ^ (bad_check ? 1 : 0)), seq});
            out.insert(out.end(), st, st + len);
        };
        auto code = [&](Bytes &out, uint8_t t, uint8_t seq) { out.insert(out.end(), {t, comm_ack_code(&tabs, t, seq)}); };
        const Bytes eleven = {0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 1, 2, 3, 4, 5, 6};
        Bytes good;
        data_frame(good, eleven, 0, false);
        code(good, COMM_FR_ACK, 0);
        good.insert(good.end(), {COMM_FR_REPEAT, comm_repeat_check(1), 1});
        code(good, COMM_FR_ACK, 1);
        data_frame(good, Bytes(11, 0x42), 2, false);
        code(good, COMM_FR_ACK, 2);
        ok &= put(sf, "good.bin", good);
        Bytes overlong;
        data_frame(overlong, Bytes(40, 0x11), 0, false);
        overlong.insert(overlong.end(), good.begin(), good.end());
        ok &= put(sf, "overlong.bin", overlong);
        Bytes bad_check;
        data_frame(bad_check, eleven, 0, true);
        code(bad_check, COMM_FR_NAK, 0);
        bad_check.insert(bad_check.end(), good.begin(), good.end());
        ok &= put(sf, "bad_check.bin", bad_check);
        Bytes trailing = {COMM_FR_DATA, 11};
        const Bytes esc = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xAE};
        trailing.push_back(comm_data_check(11, 0, esc.data()));
        trailing.push_back(0);
        trailing.insert(trailing.end(), esc.begin(), esc.end());
        trailing.insert(trailing.end(), good.begin(), good.end());
        ok &= put(sf, "trailing_escape.bin", trailing);
        Bytes stray = {COMM_FR_DATA, 0x05};
        stray.insert(stray.end(), good.begin(), good.end());
        ok &= put(sf, "stray.bin", stray);

        const std::filesystem::path mc = root / "fuzz_modem_cfg";
        auto text = [](const std::string &t) { return Bytes(t.begin(), t.end()); };
        const std::string ports = "COM1\r\n3F8\r\n4\r\nCOM2\r\n2F8\r\n3\r\nCOM3\r\n3E8\r\n4\r\nCOM4\r\n2E8\r\n3\r\nCOMMANDS\r\n";
        ok &= put(mc, "full.cfg", text(ports + "ATZ\r\nATD\r\nATH\r\nATS0=1\r\n"));
        ok &= put(mc, "short.cfg", text("COM1\n2E0\n"));
        ok &= put(mc, "long_line.cfg", text(ports + std::string(100, 'Z') + "\nATD\n"));
        ok &= put(mc, "bad_hex.cfg", text("COM1\nxyz\n99\nCOM2\n12345678\n-3\n"));
        ok &= put(mc, "answers.txt", text("ATZ\r\r\nok\r\nRING\r\nCONNECT 9600\r\nNO CARRIER\r\n" + std::string(90, 'R') + "\n"));

        const std::filesystem::path cr = root / "fuzz_cable_records";
        auto record = [](Bytes &out, const void *packet, uint32_t len, uint32_t station) {
            CableRecord r{};
            r.Event = CblEv_DATA;
            r.Length = len;
            r.Station = station;
            std::memcpy(r.Data, packet, len > sizeof(r.Data) ? sizeof(r.Data) : len);
            const uint8_t *b = (const uint8_t *)&r;
            out.insert(out.end(), b, b + sizeof(r));
        };
        auto header = [](uint8_t type, const char *session, uint8_t station, uint8_t player) {
            VorlanePacketHeader h{};
            h.Magic[0] = 'Q';
            h.Magic[1] = 'R';
            h.GameId = 0x55;
            h.Type = type;
            h.Station = station;
            std::memcpy(h.SessionName, session, std::strlen(session) < 8 ? std::strlen(session) + 1 : 8);
            h.PlayerNo = player;
            return h;
        };
        auto session_run = [&](const char *name, uint8_t num_players, uint8_t player, uint32_t length) {
            Bytes out;
            VorlaneJoinRequest j{};
            j.Hdr = header(VPkt_JOIN, name, 4, 0);
            std::memcpy(j.Name, "Joiner", 7);
            record(out, &j, sizeof(j), 4);
            for (uint16_t seq = 0; seq < 4; seq++) {
                u8 packet[255] = {};
                VorlanePacketHeader h = header(VPkt_EXCHANGE, name, 4, player);
                h.Sequence = seq;
                h.Size = 11;
                std::memcpy(packet, &h, sizeof(h));
                std::memset(packet + sizeof(h), 0x30 + seq, 11);
                record(out, packet, length, 4);
            }
            VorlaneHostInfo info{};
            info.Hdr = header(VPkt_HOST_INFO, name, 1, 0);
            info.Hdr.HostStation = 1;
            info.NumPlayers = num_players;
            info.MaxPlayers = 2;
            info.Players[0].Station = 1;
            std::memcpy(info.Players[0].Name, "Hoster", 7);
            info.Players[1].Station = 3;
            info.Players[1].PlayerNo = 1;
            std::memcpy(info.Players[1].Name, "Joiner", 7);
            u8 packet[VORLANE_HOST_INFO_SEND] = {};
            std::memcpy(packet, &info, sizeof(info));
            for (int i = 0; i < 3; i++)
                record(out, packet, VORLANE_HOST_INFO_SEND, 1);
            return out;
        };
        ok &= put(cr, "session.bin", session_run("GAME", 2, 1, 32));
        ok &= put(cr, "session_name_9.bin", session_run("GAMENAME", 2, 1, 32));
        ok &= put(cr, "count_200.bin", session_run("GAME", 200, 1, 32));
        ok &= put(cr, "player_7.bin", session_run("GAME", 2, 7, 32));
        ok &= put(cr, "length_300.bin", session_run("GAME", 2, 1, 300));
        ok &= put(cr, "short_slot.bin", session_run("GAME", 2, 1, 25));
    }

    // Mesh building: a starting mesh of the fixture builder (the byte picks
    // it), then edits: 0 insert (x, y), 1 wall (x1, y1, x2, y2; bits 2 and 3
    // the crossing bits), 2 rotation, 3 the shorter-diagonal pass; bit 4
    // puts the coordinates on a 256-unit lattice.
    const std::filesystem::path mb = root / "fuzz_mesh_build";
    auto mesh_u16 = [](Bytes &out, uint16_t v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    for (uint8_t kind = 0; kind < 4; kind++) {
        Bytes ops{kind};
        for (uint16_t i = 0; i < 6; i++) {
            ops.push_back((uint8_t)(i & 1 ? 0x10 : 0x00));
            mesh_u16(ops, (uint16_t)(21000 + 1500 * i));
            mesh_u16(ops, (uint16_t)(20000 + 2300 * i));
        }
        ops.push_back(0x01 | 0x04);
        for (uint16_t v : {20000, 21000, 30000, 26000})
            mesh_u16(ops, v);
        ops.push_back(0x11 | 0x08);
        for (uint16_t v : {18000, 31000, 33000, 19000})
            mesh_u16(ops, v);
        ops.push_back(0x02);
        mesh_u16(ops, 0x4003);
        ops.push_back(0x03);
        ok &= put(mb, "mesh" + std::to_string(kind) + ".bin", ops);
    }

    // The network page: steps of an op byte and its bytes (0 an announcement:
    // 8 name bytes, host, players and 4 name bytes each; 1 a clock step; 2 a
    // name; 3 faction and team; 4 a chat line; 5 a paint op x, y, colour,
    // op, player; 6 a clear; 7 state and selections).
    const std::filesystem::path net_screen = root / "fuzz_net_screen";
    {
        auto announce = [](const char *name8, uint8_t players) {
            Bytes out = {0};
            out.insert(out.end(), name8, name8 + 8);
            out.push_back(0);
            out.push_back(players);
            for (int i = 0; i < players; i++)
                out.insert(out.end(), {'P', (uint8_t)('0' + i), 0, 0});
            return out;
        };
        auto le16 = [](Bytes &b, int v) {
            b.push_back((uint8_t)v);
            b.push_back((uint8_t)(v >> 8));
        };
        auto paint_op = [&](int x, int y, uint8_t colour, uint8_t op, uint8_t plyr) {
            Bytes out = {5};
            le16(out, x);
            le16(out, y);
            out.insert(out.end(), {colour, op, plyr});
            return out;
        };
        auto chat = [](uint8_t writer, const char *text) {
            Bytes out = {4, writer};
            Bytes t(24, 0);
            std::memcpy(t.data(), text, std::min(std::strlen(text), t.size()));
            out.insert(out.end(), t.begin(), t.end());
            return out;
        };
        auto cat = [](std::initializer_list<Bytes> parts) {
            Bytes out;
            for (const Bytes &p : parts)
                out.insert(out.end(), p.begin(), p.end());
            return out;
        };
        Bytes silence = {1};
        le16(silence, 4001);
        const Bytes lobby = {7, 1, 255, 0, 5, 1};
        ok &= put(net_screen, "sessions-and-silence.bin",
            cat({announce("GROUPONE", 2), announce("ALPHA\0\0\0", 1), {7, 0, 0, 255, 3, 0}, silence,
                announce("BETA\0\0\0\0", 3)}));
        ok &= put(net_screen, "name-without-terminator.bin",
            cat({announce("ABCDEFGH", 8), announce("ABCDEFGH", 1), {7, 0, 0, 0, 8, 8}}));
        ok &= put(net_screen, "lobby-bad-team-faction.bin",
            cat({lobby, {3, 0, 3, 9}, {3, 1, 2, 4}, {3, 7, 0xFF, 0xFF}, chat(0, "HELLO"), chat(8, "NOBODY")}));
        ok &= put(net_screen, "canvas-bad-ops.bin",
            cat({lobby, paint_op(10, 10, 1, 2, 0), paint_op(254, 95, 1, 1, 0), paint_op(300, -5, 2, 1, 1),
                paint_op(5, 5, 4, 0, 0), paint_op(5, 5, 0, 0, 8), paint_op(20, 20, 3, 7, 2),
                paint_op(255, 96, 0, 0, 3), {6}, paint_op(-300, 200, 2, 1, 1)}));
    }

    // The body view: flags (part levels, all four selected), the put-on
    // FLIC's length, the FLIC, then a part picture.
    const std::filesystem::path body = root / "fuzz_body_view";
    auto body_seed = [](uint8_t flags, const FxBytes &flic, const FxBytes &pic) {
        Bytes out{flags, (uint8_t)flic.size(), (uint8_t)(flic.size() >> 8)};
        out.insert(out.end(), flic.begin(), flic.end());
        out.insert(out.end(), pic.begin(), pic.end());
        return out;
    };
    const FxBytes chest_flic = fx_body_part_animation(93, 197, 4, 80);
    ok &= put(body, "chest-exact.bin", body_seed(0x00, chest_flic, fx_raw_padded(fx_body_part_picture(93, 197, 0, 1, 80))));
    ok &= put(body, "brain-short-picture.bin", body_seed(0x07, fx_body_part_animation(47, 50, 3, 83), FxBytes(100, 83)));
    ok &= put(body, "breath-long-picture.bin",
        body_seed(0x12, fx_body_part_animation(139, 197, 3, 86), FxBytes(30000, 86)));
    ok &= put(body, "wide-frame-tiny-picture.bin", body_seed(0x03, fx_body_part_animation(180, 60, 3, 90), FxBytes(3, 1)));

    // Movies of the Smacker writer: bars with a tone, and blocks of every
    // colour with stereo 16-bit sound.
    const std::filesystem::path smk = root / "fuzz_smacker";
    ok &= put(smk, "bars.smk", fx_smk_encode(fx_smk_bars(32, 16, 3, 40, 8000, 440)));
    {
        FxSmkMovie m = fx_smk_bars(64, 64, 2, 20, 11025, 0);
        for (u32 i = 0; i < 64 * 64; i++)
            m.pixels[1][i] = (uint8_t)(((i / 64) / 4) * 16 + (i % 64) / 4);
        FxSmkTrack t;
        t.rate = 11025;
        t.bits16 = t.stereo = true;
        t.chunks = {FxBytes(64, 0x11), FxBytes(36, 0x22)};
        m.tracks.push_back(t);
        ok &= put(smk, "blocks-stereo16.smk", fx_smk_encode(m));
    }
    // Writer parameters: width and height in blocks, frames, frame time, track
    // count, each track's format and rate, the colour set's bits, then per
    // frame a palette byte, the block colours and each track's chunk.
    const std::filesystem::path round = root / "fuzz_smk_roundtrip";
    ok &= put(round, "one-block.bin", FxBytes{0, 0, 0, 10, 0, 1, 0, 7});
    {
        FxBytes b = {15, 7, 1, 40, 2, 0, 20, 3, 8, 8};
        for (u32 f = 0; f < 2; f++) {
            b.push_back((u8)(1 + 6 * f));
            for (u32 i = 0; i < 16 * 8; i++)
                b.push_back((u8)(i * 37 + f));
            // 8-bit mono: 9 + 5 bytes; 16-bit stereo: (10 + 2) x 4 bytes.
            for (u32 t = 0; t < 2; t++) {
                b.push_back((u8)(9 + t));
                for (u32 i = 0; i < (t ? 48u : 14u); i++)
                    b.push_back((u8)(i * 11 + t));
            }
        }
        ok &= put(round, "two-tracks.bin", b);
    }
    // The outro's credits: the room byte, then the people text.
    const std::filesystem::path people = root / "fuzz_people_text";
    {
        const std::string t = "\x80#0 [Code][Ann] #3 [Art][Bob] [END] #0 [Team][3, 7, 12] #1 [More][0] [END]";
        ok &= put(people, "credits.txt", FxBytes(t.begin(), t.end()));
        const std::string u = "\x04[END] #0 [G][1 2 3 4 5 6 7 8]";
        ok &= put(people, "small-room.txt", FxBytes(u.begin(), u.end()));
        const std::string v = "\x80[ONE]The end.[TWO]Thanks";
        ok &= put(people, "outro.txt", FxBytes(v.begin(), v.end()));
        const std::string w = "\x80" + fx_people_text();
        ok &= put(people, "sample.txt", FxBytes(w.begin(), w.end()));
        const std::string x = "\x80" + fx_outro_text();
        ok &= put(people, "sample-outro.txt", FxBytes(x.begin(), x.end()));
    }
    // Map generation: the sample's box buildings on flat ground, the same on
    // map 11, the installed map's city houses with the steep hill cells, and
    // its working buildings (faceless objects, the station's platforms).
    const std::filesystem::path mg = root / "fuzz_mapgen";
    ok &= put(mg, "boxes.bin", mapgen_seed(fx_map_sample(), 0, 0, FX_MAP_SAMPLE_BUILDINGS));
    ok &= put(mg, "boxes-map11.bin", mapgen_seed(fx_map_sample(), 1, 0, FX_MAP_SAMPLE_BUILDINGS));
    FxMap installed = fx_map_sample_installed();
    fx_map_mark_steep_hill(installed);
    size_t first_house = 0, first_working = 0;
    for (size_t b = 0; b < installed.Buildings.size(); b++) {
        first_house = (installed.Buildings[b].Rec.SelfIndex == FX_MAP_CITY_SELF0) ? b : first_house;
        first_working = (installed.Buildings[b].Rec.SelfIndex == FX_MAP_WORKING_SELF0) ? b : first_working;
    }
    ok &= put(mg, "houses-hill.bin", mapgen_seed(installed, 0, first_house, 6));
    ok &= put(mg, "houses-late.bin", mapgen_seed(installed, 0, first_house + 6, 8));
    ok &= put(mg, "working.bin", mapgen_seed(installed, 0, first_working, FX_MAP_WORKING_BUILDINGS));

    if (!ok)
        return 1;
    std::printf("mkfuzzseeds: wrote the seed corpora into \"%s\"\n", root.c_str());
    return 0;
}
