#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/File.h"
#include "platform/Utf8.h"
#include "platform/fake/FakeFile.h"

namespace {

using Platform::SFolderEntry;

// A fresh folder under /tmp, removed with everything in it afterwards.
class RealFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qv_files_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root = name;
        wroot = Platform::Utf8ToWide(root);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(Platform::Files().ReadWhole(wroot + L"/" + Platform::Utf8ToWide(name), bytes));
        return bytes;
    }
    std::vector<std::wstring> Names(const std::wstring& folder) {
        std::vector<SFolderEntry> entries;
        EXPECT_EQ(Platform::Files().ListFolder(folder, entries), Platform::EListing::Listed);
        std::vector<std::wstring> names;
        for (const SFolderEntry& e : entries) names.push_back(e.Name + (e.IsFolder ? L"/" : L""));
        std::sort(names.begin(), names.end());
        return names;
    }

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
        std::string bytes = "kept";
        EXPECT_FALSE(Platform::Files().ReadWhole(path, bytes));
        EXPECT_EQ(bytes, "kept");
    }
}

TEST_F(RealFiles, ListsFoldersAndCreatesNestedOnes) {
    Put("a.txt", "1");
    ASSERT_TRUE(Platform::Files().CreateFolder(wroot + L"/x/y/z"));
    EXPECT_TRUE(Platform::Files().CreateFolder(wroot + L"/x/y"));  // already there
    EXPECT_FALSE(Platform::Files().CreateFolder(wroot + L"/a.txt/b"));
    EXPECT_EQ(Names(wroot), (std::vector<std::wstring>{L"a.txt", L"x/"}));
    EXPECT_EQ(Names(wroot + L"/x/y"), (std::vector<std::wstring>{L"z/"}));
    std::vector<SFolderEntry> entries;
    EXPECT_EQ(Platform::Files().ListFolder(wroot + L"/nothing", entries),
              Platform::EListing::CannotOpen);
}

TEST_F(RealFiles, WriteWholeReplacesTheFileAndLeavesNoTemporaryBehind) {
    Put("save.dat", "old contents");
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/save.dat", "new"));
    EXPECT_EQ(Get("save.dat"), "new");
    ASSERT_TRUE(Platform::Files().WriteWhole(wroot + L"/fresh.dat", std::string(100000, 'q')));
    EXPECT_EQ(Get("fresh.dat").size(), 100000u);
    EXPECT_EQ(Names(wroot), (std::vector<std::wstring>{L"fresh.dat", L"save.dat"}));

    // No folder to put the temporary file in: nothing is made.
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/none/save.dat", "x"));
    // A folder in the way of the rename: the folder stays and the temporary file goes.
    ASSERT_EQ(::mkdir((root + "/taken").c_str(), 0700), 0);
    EXPECT_FALSE(Platform::Files().WriteWhole(wroot + L"/taken", "x"));
    EXPECT_EQ(Names(wroot), (std::vector<std::wstring>{L"fresh.dat", L"save.dat", L"taken/"}));
}

TEST(Files, ExecutableFolderHoldsThisProgram) {
    const std::wstring folder = Platform::Files().ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<SFolderEntry> entries;
    ASSERT_EQ(Platform::Files().ListFolder(folder, entries), Platform::EListing::Listed);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const SFolderEntry& e) { return e.Name == L"platform_tests"; }));
}

TEST(ResolveDataName, AcceptsRelativeNamesAndRefusesEscapes) {
    struct SCase {
        const wchar_t* Name;
        const wchar_t* Resolved;  // null: refused
    };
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

TEST(FakeFiles, AFailedWriteKeepsTheOldFileAndLeavesItsTemporary) {
    Platform::Fake::CFileSystem files;
    Platform::SetFiles(&files);
    files.Contents[L"save/slot1.dat"] = "old";
    files.FailWriteAfter = 2;
    EXPECT_FALSE(Platform::Files().WriteWhole(L"save\\slot1.dat", "new contents"));
    EXPECT_EQ(files.Contents[L"save/slot1.dat"], "old");
    EXPECT_EQ(files.Contents[files.TemporaryOf(L"save/slot1.dat")], "ne");
    EXPECT_TRUE(Platform::Files().WriteWhole(L"save/slot1.dat", "new contents"));
    EXPECT_EQ(files.Contents[L"save/slot1.dat"], "new contents");
    EXPECT_FALSE(Platform::Files().WriteWhole(L"nofolder/slot1.dat", "x"));

    files.Specials.insert(L"save/pipe");
    EXPECT_FALSE(Platform::Files().OpenRead(L"save/pipe"));
    std::vector<SFolderEntry> entries;
    ASSERT_EQ(Platform::Files().ListFolder(L"./save", entries), Platform::EListing::Listed);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, L"pipe");
    files.FailListing.insert(L"save");
    EXPECT_EQ(Platform::Files().ListFolder(L"./save", entries), Platform::EListing::FailedPartWay);
    ASSERT_EQ(Platform::Files().ListFolder(L".", entries), Platform::EListing::Listed);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].IsFolder);
    Platform::SetFiles(nullptr);
}

}  // namespace
