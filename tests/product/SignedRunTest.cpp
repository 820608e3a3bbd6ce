// The signed release's sxsmender.exe, which the test signed_package_check
// leaves behind, run under Wine against the prefix's store as the shipped one
// is: a signature that breaks the file shows here.
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SignedRun : public ShippedRun {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CopyFileA(SXS_SIGNED_EXE, exe_.c_str(), FALSE)) << SXS_SIGNED_EXE;
        RemovePath(OpenedUrlsFile());
    }
};

TEST_F(SignedRun, RepairsABrokenStoreAndExitsWithOne) {
    store.InstallAll();
    store.WriteManifest(RowSp1, "corrupt");
    store.RemoveDll(RowSp2Later);
    store.WriteCatalog(RowSp2Later);
    LogEverything();
    EXPECT_EQ(1, Run());
    for (int row = 0; row < ManifestCatalogueSize; ++row) {
        if (row == RowSp2Later) continue;
        EXPECT_TRUE(store.ManifestCorrect(row)) << row;
    }
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp2Later)));
    EXPECT_FALSE(PathExists(store.CatalogPath(RowSp2Later)));
    EXPECT_EQ("", OpenedUrls());
    const std::vector<std::string> rows = Log().Rows({"SxsMender"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("Info 419 Result: 1 - Incorrect manifests were detected and repaired.", rows.back());
}

}  // namespace
