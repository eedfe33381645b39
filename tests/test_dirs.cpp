// Data directories, the file-name transform and the user's file names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "confini.h"
#include "kv_process.h"
#include "dirs.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"

namespace fs = std::filesystem;

namespace {

std::string transform(const char *name)
{
    char out[KV_FNAME_SIZE];
    KorvFileNameTransform(out, name);
    return out;
}

// A scratch directory with the installation and the XDG data directory in it;
// the environment and the places are put back afterwards.
struct DirsFixture : testing::Test {
    fs::path root;
    fs::path inst;
    fs::path xdg;
    TqFileNameTransform old_transform = nullptr;

    void SetUp() override
    {
        root = fs::absolute("test_dirs_root");
        fs::remove_all(root);
        inst = root / "inst";
        xdg = root / "xdg";
        fs::create_directories(inst);
        setenv(KV_INSTALL_DIR_ENV, inst.c_str(), 1);
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        reset_conf_settings();
        reset_dir_places();
        old_transform = lqFileNameTransform;
        lqFileNameTransform = KorvFileNameTransform;
    }
    void TearDown() override
    {
        lqFileNameTransform = old_transform;
        unsetenv(KV_INSTALL_DIR_ENV);
        unsetenv("XDG_DATA_HOME");
        reset_conf_settings();
        reset_dir_places();
        fs::remove_all(root);
    }
};

}  // namespace

TEST(DirPlaces, PlaceOfAPath)
{
    reset_dir_places();
    struct Case {
        const char *path;
        int place;
    };
    const Case cases[] = {
        {"data/tex00.dat", DirPlace_Data},
        {"DaTa/tex00.dat", DirPlace_Data},
        {"dat/x", DirPlace_Data},  // a leading part of a place path matches it
        {"data/sub/deeper/x.dat", DirPlace_Data},
        {"data\\tex00.dat", DirPlace_Data},
        {"qdata/pal.pal", DirPlace_QData},
        {"maps/map001.mad", DirPlace_Maps},
        {"levels/c001l001.dat", DirPlace_Levels},
        {"intro/intro.smk", DirPlace_Intro},
        {"sound/sound-0.dat", DirPlace_Sound},
        {"data/equip/gun.fli", DirPlace_DataEquip},
        {"data/equip/sub/gun.fli", DirPlace_DataEquip},
        {"qdata/equip/mod.fli", DirPlace_QDataEquip},
        {"language/eng/guitext.dat", DirPlace_LangData},
        {"conf/rules.ini", DirPlace_Config},
        {"qdata/savegame/Korvath0.sav", DirPlace_Savegame},
        {"QDATA\\SAVEGAME\\default.ini", DirPlace_Savegame},
        {"qdata/savegame/old/x.sav", DirPlace_Savegame},
        {"qdata/screenshots/korII001.png", DirPlace_Screenshots},
        {"config.ini", DirPlace_None},
        {"elsewhere/x.dat", DirPlace_None},
        {"datax/x.dat", DirPlace_None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDirPlaceFromPath(c.path), c.place) << c.path;

    LqStringCopy(language_3str, "fre", sizeof(language_3str));
    setup_language_file_names();
    EXPECT_STREQ(game_dir_language, "language/fre");
    EXPECT_EQ(GetDirPlaceFromPath("language/fre/guitext.dat"), DirPlace_LangData);
    EXPECT_EQ(GetDirPlaceFromPath("language/eng/guitext.dat"), DirPlace_None);
    reset_conf_settings();
    reset_dir_places();
}

using Dirs = DirsFixture;

TEST_F(Dirs, TransformPlacesNamesInTheirBaseDirectory)
{
    const std::string hdd = inst.string();
    const std::string user = (xdg / "korvath").string();
    EXPECT_EQ(transform("conf/rules.ini"), hdd + "/conf/rules.ini");
    EXPECT_EQ(transform("config.ini"), hdd + "/config.ini");
    EXPECT_EQ(transform("qdata/savegame/Korvath0.sav"), user + "/qdata/savegame/Korvath0.sav");
    EXPECT_EQ(transform("qdata/screenshots/korII001.png"), user + "/qdata/screenshots/korII001.png");
    // The copy keeps its letter case; '\\' becomes the native separator.
    EXPECT_EQ(transform("DATA\\Tex00.dat"), hdd + "/DATA/Tex00.dat");
    // Full names are kept.
    EXPECT_EQ(transform("/abs/file.dat"), "/abs/file.dat");
    EXPECT_EQ(transform("\\abs\\file.dat"), "/abs/file.dat");

    // Places on the CD: the installation while no CD directory is known (an
    // empty base would put the name under the file-system root).
    EXPECT_EQ(game_dirs[DirPlace_Maps].use_cd, 1);
    EXPECT_EQ(transform("maps/map001.mad"), hdd + "/maps/map001.mad");
    LqStringCopy(cd_drive, "/media/cd", sizeof(cd_drive));
    EXPECT_EQ(transform("maps/map001.mad"), "/media/cd/maps/map001.mad");
    EXPECT_EQ(transform("data/tex00.dat"), "/media/cd/data/tex00.dat");
    EXPECT_EQ(transform("qdata/pal.pal"), hdd + "/qdata/pal.pal");
    game_dirs[DirPlace_Maps].use_cd = 0;
    EXPECT_EQ(transform("maps/map001.mad"), hdd + "/maps/map001.mad");

    // At most 143 characters of the name are used.
    std::string longname = "conf/" + std::string(200, 'a');
    EXPECT_EQ(transform(longname.c_str()), hdd + "/" + longname.substr(0, 143));
}

TEST_F(Dirs, UserDirectoriesAreMadeOnFirstUse)
{
    EXPECT_FALSE(fs::exists(xdg));
    setup_file_names();
    EXPECT_STREQ(GetDirectoryHdd(), inst.c_str());
    EXPECT_EQ(std::string(GetDirectoryUser()), (xdg / "korvath").string());
    EXPECT_TRUE(fs::is_directory(xdg / "korvath/qdata/savegame"));
    EXPECT_TRUE(fs::is_directory(xdg / "korvath/qdata/screenshots"));
    EXPECT_STREQ(dir_images, "qdata/screenshots");

    // Files written by their relative names land there.
    char fname[KV_FNAME_SIZE];
    get_packet_record_fname(fname, sizeof(fname), 1, 7, 3);
    EXPECT_STREQ(fname, "qdata/savegame/rc01m007.s03");
    EXPECT_EQ(LqFileSaveAt(fname, "rec", 3), 3);
    EXPECT_TRUE(fs::exists(xdg / "korvath/qdata/savegame/rc01m007.s03"));
    get_packet_record_fname(fname, sizeof(fname), 1, 7, 11);
    EXPECT_EQ(LqFileSaveAt(fname, "rec", 3), 3);
    get_packet_record_fname(fname, sizeof(fname), 1, 8, 40);
    EXPECT_EQ(LqFileSaveAt(fname, "rec", 3), 3);
    EXPECT_EQ(get_highest_used_packet_record_no(1, 7), 11u);
    EXPECT_EQ(get_highest_used_packet_record_no(2, 7), 0u);
}

TEST_F(Dirs, UserDirectoryFallsBackToHomeThenToCurrent)
{
    // A relative $XDG_DATA_HOME is ignored, as the XDG rules say.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    const char *old_home = std::getenv("HOME");
    std::string saved_home = old_home ? old_home : "";
    setenv("HOME", (root / "home").c_str(), 1);
    reset_dir_places();
    EXPECT_EQ(std::string(GetDirectoryUser()), (root / "home/.local/share/korvath").string());
    EXPECT_TRUE(fs::is_directory(root / "home/.local/share/korvath/qdata/savegame"));
    setenv("HOME", saved_home.c_str(), 1);

    // Without an installation directory both bases are "." and the user
    // directories appear under the current directory.
    unsetenv(KV_INSTALL_DIR_ENV);
    reset_dir_places();
    fs::path cwd = fs::current_path();
    fs::create_directories(root / "cwd");
    ASSERT_EQ(chdir((root / "cwd").c_str()), 0);
    EXPECT_STREQ(GetDirectoryHdd(), ".");
    EXPECT_STREQ(GetDirectoryUser(), ".");
    EXPECT_TRUE(fs::is_directory(root / "cwd/qdata/savegame"));
    EXPECT_TRUE(fs::is_directory(root / "cwd/qdata/screenshots"));
    EXPECT_EQ(transform("data/tex00.dat"), "./data/tex00.dat");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// What a directory is as an installation: any one of its files or places,
// in any letter case, makes it one. (Directories that cannot be listed or
// entered are checked below, as a user whom permissions bind.)
TEST_F(Dirs, InstallationDirectoryStates)
{
    fs::create_directories(root / "empty");
    fs::create_directories(root / "upper" / "CONF");
    fs::create_directories(root / "only_ini");
    std::ofstream((root / "only_ini" / "config.ini").string()) << "Language = eng\n";
    std::ofstream((root / "plain").string()) << "x";
    struct Case {
        fs::path dir;
        InstallDirState state;
        int err;
    } cases[] = {
        {root / "missing", InstDir_MISSING, ENOENT},
        {root / "plain", InstDir_NOT_A_DIRECTORY, ENOTDIR},
        {root / "empty", InstDir_NOT_AN_INSTALLATION, 0},
        {root / "upper", InstDir_INSTALLATION, 0},
        {root / "only_ini", InstDir_INSTALLATION, 0},
    };
    for (const Case &c : cases) {
        int err = -1;
        EXPECT_EQ(installation_dir_state(c.dir.c_str(), &err), c.state) << c.dir;
        EXPECT_EQ(err, c.err) << c.dir;
    }
}

namespace {

struct DirLook {
    int dir_state;
    int inst_state;
    int err;
};

DirLook look_at_directory(const std::string &dir)
{
    DirLook l{};
    int err = -1;
    l.dir_state = LqDirectoryState(dir.c_str(), nullptr);
    l.inst_state = installation_dir_state(dir.c_str(), &err);
    l.err = err;
    return l;
}

// Written and entered, but not listed, by anyone.
constexpr fs::perms WX_FOR_ALL = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write
    | fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;

// A fresh directory below /tmp that any user reaches, as an installation
// under /opt or /usr would be; empty when it cannot be made.
fs::path reachable_temp_dir(const char *tag)
{
    std::string tmpl = std::string("/tmp/") + tag + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        return {};
    fs::permissions(tmpl, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return tmpl;
}

// Becomes a user whom permissions bind: a process running as root (whom they
// do not bind) becomes the user "nobody". False when it cannot.
bool become_bound_user()
{
    constexpr uid_t NOBODY = 65534;
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
}

// What the directories are to a user whom their permissions bind: this
// process, or, when it runs as root, a child that has become such a user.
// Empty when that child cannot be had.
std::vector<DirLook> look_as_bound_user(const std::vector<std::string> &dirs)
{
    std::vector<DirLook> looks(dirs.size());
    if (geteuid() != 0) {
        for (size_t i = 0; i < dirs.size(); i++)
            looks[i] = look_at_directory(dirs[i]);
        return looks;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        close(fds[0]);
        if (!become_bound_user())
            _exit(3);
        for (size_t i = 0; i < dirs.size(); i++)
            looks[i] = look_at_directory(dirs[i]);
        const ssize_t want = (ssize_t)(looks.size() * sizeof(DirLook));
        _exit(write(fds[1], looks.data(), (size_t)want) == want ? 0 : 4);
    }
    close(fds[1]);
    size_t got = 0;
    char *out = (char *)looks.data();
    const size_t want = looks.size() * sizeof(DirLook);
    while (got < want) {
        const ssize_t n = read(fds[0], out + got, want - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != want)
        return {};
    return looks;
}

} // namespace

// A directory that can be entered but not listed is an installation when
// its files are found by their names, as the game opens them; without them,
// or when it cannot be entered at all, it cannot be read.
TEST(DirPermissions, InstallationThatCannotBeListedOrEntered)
{
    const fs::path top = reachable_temp_dir("kv-dirperm");
    ASSERT_FALSE(top.empty());
    const fs::perms wx = WX_FOR_ALL;
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
        | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    struct Case {
        const char *name;
        const char *inside;  // a file, or a directory when it ends in '/'
        fs::perms mode;
        int dir_state;
        int inst_state;
        int err;
    };
    const Case cases[] = {
        {"unlisted_ini", "config.ini", wx, LQ_DIR_UNLISTED, InstDir_UNLISTED_INSTALLATION, EACCES},
        {"unlisted_data", "data/", wx, LQ_DIR_UNLISTED, InstDir_UNLISTED_INSTALLATION, EACCES},
        // Another letter case is found only by listing.
        {"unlisted_upper", "CONF/", wx, LQ_DIR_UNLISTED, InstDir_UNREADABLE, EACCES},
        {"unlisted_empty", nullptr, wx, LQ_DIR_UNLISTED, InstDir_UNREADABLE, EACCES},
        {"unentered", "config.ini", rw, LQ_DIR_UNREADABLE, InstDir_UNREADABLE, EACCES},
        {"closed", "config.ini", fs::perms::none, LQ_DIR_UNREADABLE, InstDir_UNREADABLE, EACCES},
    };
    std::vector<std::string> dirs;
    for (const Case &c : cases) {
        const fs::path d = top / c.name;
        fs::create_directories(d);
        if (c.inside != nullptr) {
            const std::string inside = c.inside;
            if (inside.back() == '/')
                fs::create_directories(d / inside.substr(0, inside.size() - 1));
            else
                std::ofstream((d / inside).string()) << "Language = eng\n";
        }
        fs::permissions(d, c.mode);
        dirs.push_back(d.string());
    }
    const std::vector<DirLook> looks = look_as_bound_user(dirs);
    for (const Case &c : cases)
        fs::permissions(top / c.name, fs::perms::owner_all);
    fs::remove_all(top);
    if (looks.empty())
        GTEST_SKIP() << "no user whom permissions bind";
    for (size_t i = 0; i < dirs.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(looks[i].dir_state, cases[i].dir_state);
        EXPECT_EQ(looks[i].inst_state, cases[i].inst_state);
        EXPECT_EQ(looks[i].err, cases[i].err);
    }
}

namespace {

constexpr int CHILD_NOT_BOUND = 77;

// Starts the whole game in a child process, as a user whom permissions bind,
// in the installation dir (its working directory, where it writes its log),
// with standard error into err_file. The child's pid.
pid_t start_game_as_bound_user(const std::string &dir, const std::string &err_file)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0)
        _exit(CHILD_NOT_BOUND + 1);
    if (!become_bound_user())
        _exit(CHILD_NOT_BOUND);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    enter_installation(dir);
    _exit(run_game_main({"korvath", "-W", "-q"}));
}

}  // namespace

// An installation the game finds but whose data directory it cannot find or
// enter: the start fails with one line on standard error that names the
// directory and why, and the log names its full path.
TEST(DirPermissions, InstallationWithoutItsDataIsToldInOneLine)
{
    const fs::path top = reachable_temp_dir("kv-nodata");
    ASSERT_FALSE(top.empty());
    // Written, entered and (but for the unlisted one) listed by anyone.
    const fs::perms wx = WX_FOR_ALL;
    const fs::perms all = fs::perms::all;
    struct Case {
        const char *name;
        const char *data;  // the data directory as spelt on disk, none when null
        fs::perms data_mode;
        fs::perms mode;
        bool on_cd;        // the data is read from an empty CD directory
        const char *why;   // after the directory the user named and ": "
        const char *log_line;  // with the base directory for %s
    };
    const Case cases[] = {
        {"no_data", nullptr, all, all, false, "no data directory in it", "No directory '%s/data'"},
        {"unlisted_upper", "DATA", all, wx, false,
            "no data directory in it (it cannot be listed, so only names spelt as the game spells them are found)",
            "No directory '%s/data'"},
        {"data_closed", "data", fs::perms::none, all, false, "data cannot be read (Permission denied)",
            "Directory '%s/data' cannot be read (Permission denied)"},
        {"cd_empty", "data", all, all, true, "no data directory in it", "No directory '%s/data'"},
    };
    std::vector<pid_t> children;
    for (const Case &c : cases) {
        const fs::path d = top / c.name;
        fs::create_directories(d / "qdata");
        fs::create_directories(d / "language" / "eng");
        std::ofstream ini((d / "config.ini").string());
        ini << "Language = eng\n";
        if (c.on_cd) {
            fs::create_directories(d / "cd");
            ini << "CD = " << (d / "cd").string() << "\nData = Min\n";
        }
        ini.close();
        if (c.data != nullptr) {
            fs::create_directories(d / c.data);
            fs::permissions(d / c.data, c.data_mode);
        }
        fs::permissions(d, c.mode);
        children.push_back(start_game_as_bound_user(d.string(), (top / (std::string(c.name) + ".err")).string()));
    }
    std::vector<int> codes;
    for (pid_t pid : children)
        codes.push_back(wait_child(pid, 120000));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string d = (top / c.name).string();
        const std::string err = read_text_file((top / (std::string(c.name) + ".err")).string());
        const std::string log = read_text_file(d + "/error.log");
        if (codes[i] == CHILD_NOT_BOUND)
            continue;
        const std::string base = c.on_cd ? d + "/cd" : d;
        const std::string what = c.on_cd ? "CD directory " + base + " (config.ini)" : "KORVATH_INSTALL_DIR=" + d;
        EXPECT_EQ(codes[i], 1) << err << log;
        EXPECT_EQ(err, "korvath: " + what + ": " + c.why + "\n") << log;
        char line[512];
        std::snprintf(line, sizeof(line), c.log_line, base.c_str());
        EXPECT_NE(log.find("KRVN: tell_missing_data_places: " + std::string(line)), std::string::npos) << log;
        EXPECT_NE(log.find("KRVN: game_setup: Part of the game startup has failed."), std::string::npos) << log;
    }
    for (const Case &c : cases) {
        fs::permissions(top / c.name, all);
        if (c.data != nullptr)
            fs::permissions(top / c.name / c.data, all);
    }
    fs::remove_all(top);
    if (std::count(codes.begin(), codes.end(), CHILD_NOT_BOUND) != 0)
        GTEST_SKIP() << "no user whom permissions bind";
}

TEST(FileNames, SavedGamesAndSettings)
{
    reset_dir_places();
    char fname[KV_FNAME_SIZE];
    struct SaveCase {
        u16 slot;
        const char *name;
    };
    const SaveCase saves[] = {
        {0, "qdata/savegame/Korvathm.sav"}, {1, "qdata/savegame/Korvath0.sav"},
        {8, "qdata/savegame/Korvath7.sav"}, {9, "qdata/savegame/korva008.sav"},
        {120, "qdata/savegame/korva119.sav"},
    };
    for (const SaveCase &c : saves) {
        get_saved_game_fname(fname, sizeof(fname), c.slot);
        EXPECT_STREQ(fname, c.name);
    }

    struct LoginCase {
        const char *login;
        const char *name;
    };
    const LoginCase logins[] = {
        {"", "qdata/savegame/default.ini"},
        {"Player", "qdata/savegame/player.ini"},
        {"JohnSmithson", "qdata/savegame/johnsmit.ini"},  // first 8 characters, lower case
        // Nothing in a login name leads out of the save directory.
        {"../../etc", "qdata/savegame/______et.ini"},
        {"a/b\\c", "qdata/savegame/a_b_c.ini"},
        {"..", "qdata/savegame/__.ini"},
        {"x:y*?", "qdata/savegame/x_y__.ini"},
        {"Max Pow", "qdata/savegame/max pow.ini"},
    };
    for (const LoginCase &c : logins) {
        get_user_settings_fname(fname, sizeof(fname), c.login);
        EXPECT_STREQ(fname, c.name) << c.login;
        EXPECT_EQ(GetDirPlaceFromPath(fname), DirPlace_Savegame);
    }
    // The buffer's size bounds the name.
    char small[12];
    get_user_settings_fname(small, sizeof(small), "Player");
    EXPECT_STREQ(small, "qdata/saveg");
}
