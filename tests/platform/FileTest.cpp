/*
 * Runs the file layer behind Platform::Files() against a real folder in /tmp, and its in-memory
 * fake in the last test. The fixture keeps the folder's path in two encodings: tests set the scene
 * with POSIX calls and plain streams, then read and list through the interface under test, so both
 * views of the disk have to agree. The longest tests are about WriteWhole: what it keeps of an
 * existing file (mode, owner, links) and which temporary names may remain beside it.
 * ResolveDataName is checked from a table of names, without touching the disk.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/File.h"
#include "platform/Utf8.h"
#include "platform/fake/FakeFile.h"

namespace {

using Platform::SFolderEntry;

// A fresh folder under /tmp, removed with everything in it afterwards.
class RealFiles : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so the template has to be a writable array. A fatal
    // failure here makes gtest skip the test body but still call TearDown.
    void SetUp() override {
        char name[] = "/tmp/qv_files_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root = name;
        wroot = Platform::Utf8ToWide(root);
    }
    // For a user other than root, rm cannot empty a folder that lacks write permission, so a test
    // that takes that permission away has to give it back before this runs.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller's next line. A folder named in `name` has to exist already, since a stream
    // creates none.
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(Platform::Files().ReadWhole(wroot + L"/" + Platform::Utf8ToWide(name), bytes));
        return bytes;
    }
    // stat follows links, so for a link this is the mode of its target. The mask drops the file
    // type and keeps the permission bits with setuid, setgid and sticky. A failed stat fails the
    // test and answers 0.
    unsigned Mode(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat((root + "/" + name).c_str(), &st), 0) << name;
        return st.st_mode & 07777;
    }
    // Sorting makes the answer independent of the order the system lists in. Folders get a
    // trailing slash, so a file "x" and a folder "x/" compare as different.
    std::vector<std::wstring> Names(const std::wstring& folder) {
        std::vector<SFolderEntry> entries;
        EXPECT_EQ(Platform::Files().ListFolder(folder, entries), Platform::EListing::Listed);
        std::vector<std::wstring> names;
        for (const SFolderEntry& e : entries) names.push_back(e.Name + (e.IsFolder ? L"/" : L""));
        std::sort(names.begin(), names.end());
        return names;
    }

    // The same path twice: UTF-8 for the POSIX calls, wide for the interface under test. SetUp
    // fills both.
    std::string root;
    std::wstring wroot;
};

TEST_F(RealFiles, OpensRegularFilesOnlyAndSeeksWithinThem) {
    Put("名前.bin", "abcdef");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((root + "/folder").c_str(), 0700), 0);

    auto in = Platform::Files().OpenRead(wroot + L"\\名前.bin");  // backslashes work as slashes
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Size(), 6u);
    // Offset 4 of 6 leaves two bytes, so a request for eight reads "ef" and ends at 6. The seek to
    // 7 lies past the end: it is refused and the position stays at 6.
    EXPECT_TRUE(in->Seek(4));
    char buffer[8] = {};
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(in->Tell(), 6u);
    EXPECT_FALSE(in->Seek(7));
    EXPECT_EQ(in->Tell(), 6u);

    // A FIFO with no writer would block an ordinary open for ever.
    for (const std::wstring& path : {wroot + L"/pipe", wroot + L"/folder", wroot + L"/missing",
                                     wroot + L"/名前.BIN", std::wstring(L"/dev/null")}) {
        EXPECT_FALSE(Platform::Files().OpenRead(path)) << Platform::WideToUtf8(path);
        // A marker value: a failed ReadWhole has to leave the caller's string as it was, not empty
        // it. The paths cover a FIFO, a folder, a missing name, a name differing in case, and a
        // device.
        std::string bytes = "kept";
        EXPECT_FALSE(Platform::Files().ReadWhole(path, bytes));
        EXPECT_EQ(bytes, "kept");
    }
}

TEST_F(RealFiles, ListsFoldersAndCreatesNestedOnes) {
    Put("a.txt", "1");
    ASSERT_TRUE(Platform::Files().CreateFolder(wroot + L"/x/y/z"));
    EXPECT_TRUE(Platform::Files().CreateFolder(wroot + L"/x/y"));  // already there
    // a.txt is a regular file, so nothing can be made below it, unlike x/y above, where the folder
    // being there already counts as success.
    EXPECT_FALSE(Platform::Files().CreateFolder(wroot + L"/a.txt/b"));
    EXPECT_EQ(Names(wroot), (std::vector<std::wstring>{L"a.txt", L"x/"}));
    EXPECT_EQ(Names(wroot + L"/x/y"), (std::vector<std::wstring>{L"z/"}));
    std::vector<SFolderEntry> entries;
    // A missing folder has its own answer, so a caller can tell it from a folder that is empty.
    EXPECT_EQ(Platform::Files().ListFolder(wroot + L"/nothing", entries),
              Platform::EListing::CannotOpen);
}

TEST_F(RealFiles, WriteWholeReplacesTheFileAndLeavesNoTemporaryBehind) {
    Put("save.dat", "old contents");
    ASSERT_EQ(::chmod((root + "/save.dat").c_str(), 0604), 0);  // bits no umask gives
    // Under a common umask such as 022 a newly made file would come out as 0644, so finding 0604
    // afterwards shows that the mode was carried over from the old file.
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save.dat", "new"));
    EXPECT_EQ(Get("save.dat"), "new");
    EXPECT_EQ(Mode("save.dat"), 0604u);
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/fresh.dat", std::string(100000, 'q')));
    EXPECT_EQ(Get("fresh.dat").size(), 100000u);
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Mode("fresh.dat"), 0666u & ~mask);
    EXPECT_EQ(Names(wroot), (std::vector<std::wstring>{L"fresh.dat", L"save.dat"}));

    // No folder to put the file in: nothing is made.
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/none/save.dat", "x"));
    // A folder or a FIFO in the way: it stays, and no temporary file is left.
    ASSERT_EQ(::mkdir((root + "/taken").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/taken", "x"));
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/pipe", "x"));
    struct stat st {};
    // lstat looks at the name itself without opening it, so this cannot block on the FIFO, and it
    // shows that no regular file was put in its place.
    EXPECT_TRUE(::lstat((root + "/pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(wroot),
              (std::vector<std::wstring>{L"fresh.dat", L"pipe", L"save.dat", L"taken/"}));

    // The owner stays as well; only root can give a file to another user to show it.
    if (::geteuid() == 0) {
        // Gives the file to another user and group first. A save that made a new file as root and
        // renamed it into place without restoring the owner would show 0 here.
        ASSERT_EQ(::chown((root + "/save.dat").c_str(), 65534, 65534), 0);
        ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save.dat", "newer"));
        ASSERT_EQ(::stat((root + "/save.dat").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
    }
}

TEST_F(RealFiles, WriteWholeWritesThroughLinksToTheirTargets) {
    ASSERT_EQ(::mkdir((root + "/save").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/real").c_str(), 0700), 0);
    Put("real/time.dat", "old");
    ASSERT_EQ(::chmod((root + "/real/time.dat").c_str(), 0600), 0);
    // A relative link, a link to that link, a link to a file not made yet, a second hard link.
    ASSERT_EQ(::symlink("../real/time.dat", (root + "/save/time.dat").c_str()), 0);
    // An absolute link to save/time.dat, which is a relative link itself. Writing to "chain"
    // therefore takes two steps, and the second is resolved from the folder save/, not from the
    // current one.
    ASSERT_EQ(::symlink((root + "/save/time.dat").c_str(), (root + "/chain").c_str()), 0);
    ASSERT_EQ(::symlink("../real/new.ini", (root + "/save/config.ini").c_str()), 0);
    // Both names share one inode. A temporary renamed over real/time.dat would leave "hard" on the
    // old inode with "old" in it, which the check on "hard" below would catch.
    ASSERT_EQ(::link((root + "/real/time.dat").c_str(), (root + "/hard").c_str()), 0);

    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save/time.dat", "through the link"));
    EXPECT_EQ(Get("real/time.dat"), "through the link");
    EXPECT_EQ(Get("hard"), "through the link");  // the file stays one file under both names
    EXPECT_EQ(Mode("real/time.dat"), 0600u);
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/chain", "through two"));
    EXPECT_EQ(Get("real/time.dat"), "through two");
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save/config.ini", "made"));
    EXPECT_EQ(Get("real/new.ini"), "made");

    // A rename onto the link's own name would have turned it into a regular file while the
    // contents still read correctly. lstat tells the two apart, as it does not follow the link.
    for (const char* link : {"save/time.dat", "chain", "save/config.ini"}) {
        struct stat st {};
        EXPECT_TRUE(::lstat((root + "/" + link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(Names(wroot + L"/save"), (std::vector<std::wstring>{L"config.ini", L"time.dat"}));
    EXPECT_EQ(Names(wroot + L"/real"), (std::vector<std::wstring>{L"new.ini", L"time.dat"}));

    // A loop fails as an open would, and stays a link.
    ASSERT_EQ(::symlink("loop", (root + "/loop").c_str()), 0);
    // The link names itself, so resolving it has no end; the system's own open gives up on such a
    // path with an error.
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/loop", "x"));
    struct stat st {};
    EXPECT_TRUE(::lstat((root + "/loop").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

TEST_F(RealFiles, WriteWholeRemovesTheTemporaryFilesThatKilledSavesOfTheFileLeft) {
    // No process has a number this large (the system's limit is 2^22).
    const std::string dead = "99999999";
    // This process is running, yet a leftover under its own number is expected to go as well: ".7"
    // is missing from the names listed at the end.
    const std::string own = std::to_string(::getpid());
    Put("save.dat", "old");
    // The first two are to be removed. The other three stay: one belongs to a running process, one
    // to another file, and one has "x" where the process number would be.
    const std::string left[] = {".save.dat.tmp" + dead + ".0", ".save.dat.tmp" + own + ".7",
                                ".save.dat.tmp1.0", ".other.dat.tmp" + dead + ".0",
                                ".save.dat.tmpx.0"};
    for (const std::string& name : left) Put(name, "partial");
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save.dat", "new"));
    EXPECT_EQ(Get("save.dat"), "new");
    // Process 1 runs: its save may be under way. Other files' temporaries are theirs to clean.
    EXPECT_EQ(Names(wroot),
              (std::vector<std::wstring>{L".other.dat.tmp" + Platform::Utf8ToWide(dead) + L".0",
                                         L".save.dat.tmp1.0", L".save.dat.tmpx.0", L"save.dat"}));
}

// Runs `save` where a folder's permission bits bind: in this process, or for root, whom they do
// not bind, in a child that became the user "nobody" (65534) and owns everything under `root`.
// `save` answers 0 on success, 1 on failure and 2 when the folder still takes new files.
// Answers 2 also when no such child could be made.
int RunUnprivileged(const std::string& root, const std::function<int()>& save) {
    if (::geteuid() != 0) return save();
    constexpr uid_t nobody = 65534;
    // The test made these files as root with modes such as 0700, so the child could not enter or
    // write them without owning them. lchown changes a link itself and leaves its target alone.
    bool owned = ::chown(root.c_str(), nobody, nobody) == 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        owned = owned && ::lchown(e.path().c_str(), nobody, nobody) == 0;
    if (!owned) return 2;
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        // The answer stays 1 if `save` throws. The child leaves through _exit, so it does not
        // return into the test runner's code or flush output buffers copied from the parent.
        int result = 1;
        try {
            result = save();
        } catch (...) {}
        ::_exit(result);
    }
    int status = 0;
    // A child killed by a signal counts as a failure, not as 2, so a crash in `save` is not
    // mistaken for a reason to skip.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

TEST_F(RealFiles, WriteWholeWritesInPlaceWhereTheFolderTakesNoNewFile) {
    const std::string save = root + "/save";
    ASSERT_EQ(::mkdir(save.c_str(), 0700), 0);
    // The length matters: writing "new" over this without cutting the file would leave "new
    // contents, longer than the new".
    Put("save/time.dat", "old contents, longer than the new");
    ASSERT_EQ(::chmod((save + "/time.dat").c_str(), 0640), 0);
    // The folder can still be entered and listed, but takes no new name. The file in it stays
    // writable for its owner, which leaves writing in place as the way to save.
    ASSERT_EQ(::chmod(save.c_str(), 0555), 0);
    // The result travels as a number because the lambda may run in a forked child, where a failed
    // EXPECT would be recorded in the child's memory and lost to this process.
    const int result = RunUnprivileged(root, [&] {
        // Tests the premise first: if a new file can be made in spite of 0555, the test would
        // prove nothing, and 2 leads to the skip below.
        const int probe = ::open((save + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe >= 0) return 2;
        const bool saved = Platform::Files().WriteWhole(wroot + L"/save/time.dat", "new");
        // Nothing to write in place, and no new file can be made.
        const bool refused = !Platform::Files().WriteWhole(wroot + L"/save/other.dat", "x");
        return saved && refused ? 0 : 1;
    });
    ::chmod(save.c_str(), 0700);
    if (result == 2)
        GTEST_SKIP() << "a folder that refuses new files cannot be made here: this user may "
                        "create files in a read-only folder and cannot become \"nobody\"";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get("save/time.dat"), "new");
    EXPECT_EQ(Mode("save/time.dat"), 0640u);
    EXPECT_EQ(Names(wroot + L"/save"), (std::vector<std::wstring>{L"time.dat"}));
}

TEST(Files, ExecutableFolderHoldsThisProgram) {
    const std::wstring folder = Platform::Files().ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<SFolderEntry> entries;
    ASSERT_EQ(Platform::Files().ListFolder(folder, entries), Platform::EListing::Listed);
    // Rests on the test program being built under the name platform_tests.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const SFolderEntry& e) { return e.Name == L"platform_tests"; }));
}

TEST(ResolveDataName, AcceptsRelativeNamesAndRefusesEscapes) {
    struct SCase {
        const wchar_t* Name;
        const wchar_t* Resolved;  // null: refused
    };
    // Backslashes count as separators and come out as slashes. ".." is refused as a whole path
    // part, even in "data\..\a.png", which would stay inside; "x..y", "a..png" and "..." merely
    // contain dots and pass. A leading "./" is kept as it is.
    const SCase cases[] = {
        {L"data\\image\\a.png", L"data/image/a.png"},
        {L"data/sound/名前.wav", L"data/sound/名前.wav"},
        {L"./data/x..y/a..png", L"./data/x..y/a..png"},
        {L"...", L"..."},
        {L"", nullptr},
        {L"/etc/passwd", nullptr},
        {L"\\etc\\passwd", nullptr},
        {L"C:\\data\\a.png", nullptr},
        {L"..", nullptr},
        {L"../a.png", nullptr},
        {L"data/../../a.png", nullptr},
        {L"data\\..\\a.png", nullptr},
        {L"data/..", nullptr},
    };
    for (const SCase& c : cases) {
        // The marker shows that a refused name leaves the output alone, while the reason is filled
        // in.
        std::wstring resolved = L"unchanged", why;
        const bool ok = Platform::ResolveDataName(c.Name, resolved, &why);
        EXPECT_EQ(ok, c.Resolved != nullptr) << Platform::WideToUtf8(c.Name);
        if (c.Resolved) {
            EXPECT_EQ(resolved, c.Resolved);
        } else {
            EXPECT_EQ(resolved, L"unchanged");
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(FakeFiles, AFailedWriteKeepsTheOldFileAndLeavesItsTemporaryForTheNextSave) {
    Platform::Fake::CFileSystem files;
    Platform::SetFiles(&files);
    files.Contents[L"save/slot1.dat"] = "old";
    // The write breaks off after two bytes, so "ne" of "new contents" reaches the temporary file
    // and the old file is not replaced.
    files.FailWriteAfter = 2;
    EXPECT_FALSE(Platform::Files().WriteWhole(L"save\\slot1.dat", "new contents"));
    EXPECT_EQ(files.Contents[L"save/slot1.dat"], "old");
    const std::wstring temporary = files.TemporaryOf(L"save/slot1.dat");
    EXPECT_EQ(temporary, L"save/.slot1.dat.tmp");
    EXPECT_EQ(files.Contents[temporary], "ne");
    // The limit is not reset by the test, yet this save is expected to succeed: the one failure
    // has used it up. The leftover temporary has to be gone afterwards.
    EXPECT_TRUE(Platform::Files().WriteWhole(L"save/slot1.dat", "new contents"));
    EXPECT_EQ(files.Contents[L"save/slot1.dat"], "new contents");
    EXPECT_FALSE(files.Contents.count(temporary));
    // The fake has no entry under nofolder/, so the folder does not exist for it and the write
    // fails as on a real disk.
    EXPECT_FALSE(Platform::Files().WriteWhole(L"nofolder/slot1.dat", "x"));

    files.Specials.insert(L"save/pipe");
    EXPECT_FALSE(Platform::Files().OpenRead(L"save/pipe"));
    std::vector<SFolderEntry> entries;
    ASSERT_EQ(Platform::Files().ListFolder(L"./save", entries), Platform::EListing::Listed);
    // The special file and slot1.dat. The check on the first entry counts on the fake listing in
    // name order, "pipe" before "slot1.dat".
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, L"pipe");
    files.FailListing.insert(L"save");
    EXPECT_EQ(Platform::Files().ListFolder(L"./save", entries), Platform::EListing::FailedPartWay);
    ASSERT_EQ(Platform::Files().ListFolder(L".", entries), Platform::EListing::Listed);
    // The folder "save" exists through the names stored below it, and still shows in its parent
    // although listing it fails.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].IsFolder);
    Platform::SetFiles(nullptr);
}

}  // namespace
