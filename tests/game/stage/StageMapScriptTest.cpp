// The script class "StageMap": the collision set a stage script builds before its map is read.
#include <gtest/gtest.h>

#include "tests/common/ScriptRun.h"
#include "StageFixture.h"

namespace {

using StageMap::CCollisionData;

// The script machine must be open before the class is registered in it, and it is closed before
// the stage is reset. The collision set is global and lives outside the scripts, so the tests can
// inspect it after Run returns.
class StageMapScript : public ::testing::Test {
protected:
    StageMapScript() {
        StageTest::ResetStage();
        My::Squirrel::CInterface::Open();
        StageMap::Register_Sq();
    }
    ~StageMapScript() override {
        My::Squirrel::CInterface::Close();
        StageTest::ResetStage();
    }
    std::wstring Run(const std::wstring& source) {
        return TestCommon::RunScript(log, My::Squirrel::CInterface::VM(), source);
    }
    My::Log::CCapture log;
};

TEST_F(StageMapScript, BuildsTheCollisionSetKeepingFirstRecordsAndAttachments) {
    // Script numbers are cut toward zero: 1.9 is record 1, side 3.7 is 3, and the rectangle's -1.5
    // and 31.9 become -1 and 31. The enabled value 257 is stored as 1. The second record 1 and the
    // second attachment to cell (2, 0) change nothing. The clone works on the same set, and its
    // 1.5 and -3.99 mean row 1, column -3.
    EXPECT_EQ(Run(L"local s = StageMap();\n"
                  L"s.AddCollisionData(1, 1, 1, 0, 0, 1, 1);\n"  // no set yet: nothing
                  L"s.NewCollsionData();\n"
                  L"s.AttachCollisionData(1, 0, 2);\n"  // no record 1 yet: nothing
                  L"s.AddCollisionData(1.9, 257, 3.7, -1.5, 2, 30, 31.9);\n"
                  L"s.AddCollisionData(1, 0, 0, 0, 0, 0, 0);\n"
                  L"StageMap.AddCollisionData(2, 1, 8, 0, 0, 32, 32);\n"
                  L"s.AttachCollisionData(1, 0, 2);\n"
                  L"s.AttachCollisionData(2, 0, 2);\n"
                  L"local c = s.Clone();\n"
                  L"c.AttachCollisionData(2, 1.5, -3.99);\n"
                  L"print(typeof c);\n"),
              L"instance");
    const CCollisionData* set = StageMap::CollisionData();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Records.size(), 2u);
    const StageMap::SChipCollision& first = set->Records.at(1);
    EXPECT_EQ(first.Enabled, 1);
    EXPECT_EQ(first.Side, 3);
    EXPECT_EQ(first.Rect, My::SRect<float>(-1, 2, 30, 31));
    // Comparing addresses shows that Lookup returns the stored record itself, not a copy.
    EXPECT_EQ(&set->Lookup(CCollisionData::Key(2, 0)), &first);
    EXPECT_EQ(&set->Lookup(CCollisionData::Key(-3, 1)), &set->Records.at(2));
    EXPECT_EQ(set->Cells.size(), 2u);
    // A cell without an attachment gives a record that does not block, so callers need no check
    // for a missing one.
    EXPECT_EQ(set->Lookup(CCollisionData::Key(4, 4)).Enabled, 0);

    // A new set starts empty.
    EXPECT_EQ(Run(L"StageMap().NewCollsionData();"), L"");
    EXPECT_TRUE(StageMap::CollisionData()->Records.empty());
}

TEST_F(StageMapScript, TheScriptsSetIsWhatTheMapReads) {
    StageTest::CScratchFolder folder;
    folder.Write("data/dat/s_1/map.dat", "0 ; w 2 h 1 t 16 ; * m 2 0 ; m 3 0 ;");
    ASSERT_EQ(Run(L"local s = StageMap(); s.NewCollsionData();\n"
                  L"s.AddCollisionData(5, 1, 15, 0, 8, 16, 16); s.AttachCollisionData(5, 0, 3);"),
              L"");
    ASSERT_TRUE(StageMap::Map().Load(1)) << log.Text();
    EXPECT_EQ(StageMap::Map().At(0, 0).ColEnabled, 0);
    // Cell (3, 0) is the map's second chip, placed at (16, 0). The record's (0, 8, 16, 16) moves
    // there and becomes (16, 8, 32, 16). The first chip uses cell (2, 0), which has no record.
    EXPECT_EQ(StageMap::Map().At(0, 1).ColRect, My::SRect<float>(16, 8, 32, 16));
    EXPECT_EQ(StageMap::CollisionData(), nullptr);
    // Attaching after the load changes nothing of the map.
    EXPECT_EQ(Run(L"StageMap.AttachCollisionData(5, 0, 2);"), L"");
    EXPECT_EQ(StageMap::Map().At(0, 0).ColEnabled, 0);
}

}  // namespace
