// The shipped sxsmender.exe run under Wine against the prefix's store: each
// outcome's exit code, the files it leaves, and the support article.
#include "NamedCases.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

namespace {

class Outcome : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        RemovePath(OpenedUrlsFile());
    }
};

TEST_F(Outcome, CorrectStoreExitsWithZero) {
    store.InstallAll();
    EXPECT_EQ(0, Run());
    for (int row = 0; row < ManifestCatalogueSize; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
    EXPECT_EQ("", OpenedUrls());
}

TEST_F(Outcome, RepairedStoreExitsWithOne) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "broken");
    store.RemoveDll(RowSp2Later);
    store.WriteCatalog(RowSp2Later);
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp2Later)));
    EXPECT_FALSE(PathExists(store.CatalogPath(RowSp2Later)));
    EXPECT_EQ("", OpenedUrls());
}

TEST_F(Outcome, FailedRewriteExitsWithTwo) {
    store.InstallAll();
    RemovePath(store.ManifestPath(Row40));
    ::CreateDirectoryA(store.ManifestPath(Row40).c_str(), nullptr);
    EXPECT_EQ(2, Run());
    EXPECT_NE(0u, ::GetFileAttributesA(store.ManifestPath(Row40).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Outcome, MissingSp1FilesExitWithThreeAndOpenTheSupportArticle) {
    store.InstallAll();
    store.RemoveDll(RowSp1Res);
    EXPECT_EQ(3, Run());
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1Res)));
    EXPECT_EQ("https://support.quorvant.com/ArticleViewer/511\n", AwaitOpenedUrls());
}

TEST_F(Outcome, WindowsOlderThanXpExitsWithTenAndTouchesNothing) {
    store.InstallAll();
    store.WriteManifest(Row40, "broken");
    store.RemoveDll(RowSp2Later);
    SetWindowsVersion("win2k");
    EXPECT_EQ(10, Run());
    EXPECT_EQ("broken", store.Manifest(Row40));
    EXPECT_TRUE(PathExists(store.ManifestPath(RowSp2Later)));
    EXPECT_EQ("", OpenedUrls());
}

// The edge of the version test: Windows 2000 (5.0) is refused and leaves the
// store as it was; XP (5.1) is the oldest Windows whose store is repaired.
struct VersionCase {
    const char* name;  // as Wine's settings name the version
    int exitCode;
    bool repaired;
};
const VersionCase VersionCases[] = {{"win2k", 10, false}, {"winxp", 1, true}};

class OutcomeAtVersion : public Outcome, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(OutcomeAtVersion, XpIsTheOldestWindowsRepaired) {
    store.InstallAll();
    store.WriteManifest(Row40, "broken");
    SetWindowsVersion(GetParam().name);
    EXPECT_EQ(GetParam().exitCode, Run());
    EXPECT_EQ(GetParam().repaired, store.ManifestCorrect(Row40));
    EXPECT_EQ("", OpenedUrls());
}

INSTANTIATE_TEST_SUITE_P(, OutcomeAtVersion, ::testing::ValuesIn(VersionCases), CaseName());

}  // namespace
