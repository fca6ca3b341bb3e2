// Replacing a player's file: its temporary file, write-protected files, linked files.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/platform.h"
#include "platform/system/files.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

class ReplaceTest : public HeadlessTest {
   protected:
    std::string Path(const std::string& name) { return dir + "/" + name; }
    mode_t ModeOf(const std::string& name) {
        struct stat info {};
        EXPECT_EQ(::lstat(Path(name).c_str(), &info), 0) << name;
        return info.st_mode;
    }
    // The entries of a folder of the scratch folder, sorted.
    std::vector<std::string> Entries(const std::string& folder = "") {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path(folder))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void Age(const std::string& name, int seconds) {
        const timeval old[2] = {{std::time(nullptr) - seconds, 0},
                                {std::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::lutimes(Path(name).c_str(), old), 0);
    }
};

using Names = std::vector<std::string>;

std::string scratch;

}  // namespace

TEST_F(ReplaceTest, ALinkPlantedWhereATemporaryMightBeIsNeverWrittenThrough) {
    WriteFile("victim", "the player's own");
    WriteFile("vorna.ini", "old");
    // The names a save's temporary could take, as links to the victim and as a plain file.
    for (const char* name : {"vorna.ini.new", "vorna.ini.tmp", "vorna.ini~"}) {
        ASSERT_EQ(::symlink(Path("victim").c_str(), Path(name).c_str()), 0);
    }
    WriteFile(".vorna.ini", "keep");
    ReplaceFile("vorna.ini", "new");
    EXPECT_EQ(ReadBack("victim"), "the player's own");
    EXPECT_EQ(ReadBack("vorna.ini"), "new");
    EXPECT_TRUE(S_ISREG(ModeOf("vorna.ini")));
    EXPECT_TRUE(S_ISLNK(ModeOf("vorna.ini.new")));
    EXPECT_EQ(ReadBack(".vorna.ini"), "keep");
    EXPECT_EQ(Entries(), (Names{".vorna.ini", "victim", "vorna.ini", "vorna.ini.new",
                                "vorna.ini.tmp", "vorna.ini~"}));
}

TEST_F(ReplaceTest, AStaleTemporaryOfAKilledSaveIsRemoved) {
    struct Entry {
        const char* name;
        int age;    // seconds since it was last changed
        bool game;  // a temporary of the game's own, so removed when over a minute old
    };
    const Entry entries[] = {
        {".vorna.scr.vorna-save-a1B2c3", 3600, true},  // left by a save killed long ago
        {".vorna.ini.vorna-save-a1B2c3", 3600, true},  // of another file of the game's
        {".vorna-20260101-101010.png.vorna-save-Qq1Ww2", 3600, true},  // a picture's, never named
        {".a.vorna-save-Zz0Yy1", 3600, true},                          // of a file named "a"
        {".vorna.scr.vorna-save-m1N2u3", 90, true},   // a minute and a half: no save takes that
        {".vorna.scr.vorna-save-q7W8e9", 0, false},   // another game saving this very moment
        {".vorna.scr.vorna-save-h4L5f6", 30, false},  // or a slow one, on a busy disk
        // The player's own files, which only look like temporaries of a save.
        {".vorna.scr.backup", 3600, false},
        {".notes.txt.older1", 3600, false},
        {".vorna.scr.a1B2c3", 3600, false},
        {"vorna.scr.vorna-save-a1B2c3", 3600, false},
        {".vorna.scr.vorna-save-a1B2c", 3600, false},
        {".vorna.scr.vorna-save-a1B2c3.txt", 3600, false},
        {".vorna.scr.vorna-save-a1_2c3", 3600, false},
        {"..vorna-save-a1B2c3", 3600, false},  // of no file at all
    };
    WriteFile("notes.txt", "the player's");
    WriteFile("vorna.scr", "old");
    Names kept = {"notes.txt", "vorna.scr"};
    for (const Entry& entry : entries) {
        WriteFile(entry.name, "half a table");
        if (entry.age > 0) {
            Age(entry.name, entry.age);
        }
        if (!entry.game) {
            kept.push_back(entry.name);
        }
    }
    // A stale link is removed as a link: what it points to stays.
    WriteFile("linked", "not the game's");
    ASSERT_EQ(::symlink(Path("linked").c_str(), Path(".vorna.scr.vorna-save-Zz9Yy8").c_str()), 0);
    Age(".vorna.scr.vorna-save-Zz9Yy8", 3600);
    kept.push_back("linked");
    std::sort(kept.begin(), kept.end());
    ReplaceFile("vorna.scr", "new");
    EXPECT_EQ(ReadBack("vorna.scr"), "new");
    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(ReadBack(".vorna.scr.backup"), "half a table");
    EXPECT_EQ(ReadBack("linked"), "not the game's");
}

TEST_F(ReplaceTest, AReplacedFileKeepsItsPermissionsAndOwner) {
    // Owner and group as the file had them, also when only one of them is not the player's
    // (the tests run as root, user and group 0).
    const std::pair<uid_t, gid_t> owners[] = {{kNobody, kNobody}, {0, kNobody}, {kNobody, 0}};
    for (const auto& [uid, gid] : owners) {
        for (const mode_t mode : {0600, 0640, 0664, 0604, 0200}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(uid) + ":" +
                         std::to_string(gid));
            WriteFile("vorna.ini", "old");
            ASSERT_EQ(::chmod(Path("vorna.ini").c_str(), mode), 0);
            ASSERT_EQ(::chown(Path("vorna.ini").c_str(), uid, gid), 0);
            ReplaceFile("vorna.ini", "new");
            EXPECT_EQ(ReadBack("vorna.ini"), "new");
            EXPECT_EQ(ModeOf("vorna.ini") & 07777, mode);
            struct stat info {};
            ASSERT_EQ(::stat(Path("vorna.ini").c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, uid);
            EXPECT_EQ(info.st_gid, gid);
        }
    }
    // A new file is made as any new file of the player's: 0666 less the umask.
    const mode_t mask = ::umask(027);
    ReplaceFile("vorna.scr", "first");
    ::umask(mask);
    EXPECT_EQ(ModeOf("vorna.scr") & 07777, 0640u);
}

TEST_F(ReplaceTest, AFileThatMayNotBeWrittenIsLeftAsItIs) {
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    scratch = dir;
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool asNobody;
    };
    const Case cases[] = {
        {"write-protected, even for root", 0444, 0, false},
        {"no write bit at all", 0400, kNobody, false},
        {"the player's own write-protected file", 0444, kNobody, true},
        // The folder is the player's, so a rename could replace the file: the file's own
        // permission decides.
        {"someone else's file in the player's folder", 0644, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("saves");
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        UseOneFolder(folder);
        WriteFile("saves/vorna.scr", "the old table");
        ASSERT_EQ(::chown(Path("saves/vorna.scr").c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(Path("saves/vorna.scr").c_str(), c.mode), 0);
        const auto attempt = [] { return ErrorOf([] { ReplaceFile("vorna.scr", "new"); }); };
        EXPECT_EQ(c.asNobody ? RunAsNobody(attempt) : attempt(), 70);
        EXPECT_EQ(ReadBack("saves/vorna.scr"), "the old table");
        EXPECT_EQ(ModeOf("saves/vorna.scr") & 07777, c.mode);
        EXPECT_EQ(Entries("saves"), Names{"vorna.scr"});
    }
    // The same player may replace a file that is writable for them.
    ASSERT_EQ(::chown(Path("saves/vorna.scr").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(Path("saves/vorna.scr").c_str(), 0644), 0);
    EXPECT_EQ(RunAsNobody([] { return ErrorOf([] { ReplaceFile("vorna.scr", "new"); }); }), 0);
    EXPECT_EQ(ReadBack("saves/vorna.scr"), "new");
}

TEST_F(ReplaceTest, ALinkedFileHasItsTargetReplacedInTheTargetsFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
        const char* target;  // the file that must hold the new content
    };
    const Case cases[] = {
        {"relative link into another folder", {{"vorna.ini", "kept/real.ini"}}, "kept/real.ini"},
        {"absolute link", {{"vorna.ini", "@/kept/real.ini"}}, "kept/real.ini"},
        {"a link to a link",
         {{"vorna.ini", "kept/step"}, {"kept/step", "../kept/real.ini"}},
         "kept/real.ini"},
        {"a link to a file not made yet", {{"vorna.ini", "kept/new.ini"}}, "kept/new.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("kept"));
        fs::remove(Path("vorna.ini"));
        fs::create_directories(Path("kept"));
        WriteFile("kept/real.ini", "old");
        ASSERT_EQ(::chmod(Path("kept/real.ini").c_str(), 0640), 0);
        // Left by a save killed long ago, in the folder the save goes to.
        WriteFile("kept/.real.ini.vorna-save-a1B2c3", "half a file");
        Age("kept/.real.ini.vorna-save-a1B2c3", 3600);
        for (const auto& [name, to] : c.links) {
            std::string where = to;
            if (where[0] == '@') {
                where = dir + where.substr(1);
            }
            ASSERT_EQ(::symlink(where.c_str(), Path(name).c_str()), 0);
        }
        ReplaceFile("vorna.ini", "new");
        EXPECT_EQ(ReadBack(c.target), "new");
        EXPECT_TRUE(S_ISLNK(ModeOf("vorna.ini")));
        EXPECT_TRUE(S_ISREG(ModeOf(c.target)));
        if (std::string(c.target) == "kept/real.ini") {
            EXPECT_EQ(ModeOf(c.target) & 07777, 0640u);
        }
        EXPECT_EQ(Entries(), (Names{"kept", "vorna.ini"}));
        for (const std::string& entry : Entries("kept")) {
            EXPECT_NE(entry[0], '.') << entry;
        }
    }
}

TEST_F(ReplaceTest, ANameTakenByNoRegularFileIsRefused) {
    // Everything here is the test's own: a save pointed at a system file (the machine's
    // /dev/null) would, were the refusal broken, replace it for every program.
    ASSERT_EQ(::mkdir(Path("vorna.ini").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(Path("vorna.scr").c_str(), 0644), 0);
    // A null device of the test's own where the system lets it be made (root, outside a
    // container that forbids it), else a second pipe.
    const bool device = ::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    if (!device) {
        ASSERT_EQ(::mkfifo(Path("null").c_str(), 0666), 0);
    }
    ASSERT_EQ(::symlink(Path("null").c_str(), Path("desktop.ini").c_str()), 0);
    for (const char* name : {"vorna.ini", "vorna.scr", "desktop.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([name] { ReplaceFile(name, "new"); }), 75);
    }
    EXPECT_TRUE(fs::is_directory(Path("vorna.ini")));
    EXPECT_TRUE(fs::is_fifo(Path("vorna.scr")));
    EXPECT_TRUE(device ? fs::is_character_file(Path("null")) : fs::is_fifo(Path("null")));
    EXPECT_TRUE(fs::is_symlink(Path("desktop.ini")));
    EXPECT_EQ(Entries(), (Names{"desktop.ini", "null", "vorna.ini", "vorna.scr"}));
}
