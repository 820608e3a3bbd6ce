// Every answer a deletion of a stray file can meet, on a scratch file of its
// own: what the system says (through the seam where Windows does not say it
// on demand, or Wine not at all), how often it is asked, and what the caller
// is told.
#include "FailingRepairCalls.h"
#include "RepairSystemCalls.h"
#include "SavedSeam.h"
#include "StoreFiles.h"
#include "TestSupport.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

BOOL WINAPI CountedDelete(LPCSTR path) {
    if (g_deletedElsewhere == path) ++g_deleteAttempts;
    return ::DeleteFileA(path);
}

// Another program has the file open for nine attempts and lets go before
// the tenth.
BOOL WINAPI InUseForNineAttempts(LPCSTR path) {
    if (g_deletedElsewhere != path) return ::DeleteFileA(path);
    if (++g_deleteAttempts == 10) return ::DeleteFileA(path);
    ::SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
}

BOOL WINAPI WriteProtected(LPCSTR path) {
    if (g_deletedElsewhere == path) ++g_deleteAttempts;
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}

enum class Place { File, NoFile, NoFolder };

struct Answer {
    const char* name;
    Place place;
    DWORD attributes;  // of the file before the deletion
    bool heldOpen;     // by a handle that does not share its deletion
    BOOL(WINAPI* deleteFile)(LPCSTR);
    StrayFileDeletion outcome;
    int attempts;
    DWORD error;  // when it stays
};

const DWORD ReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

const Answer Answers[] = {
    {"deleted at once", Place::File, FILE_ATTRIBUTE_NORMAL, false, CountedDelete,
     StrayFileDeletion::Deleted, 1, 0},
    {"read-only", Place::File, FILE_ATTRIBUTE_READONLY, false, CountedDelete,
     StrayFileDeletion::Deleted, 1, 0},
    {"file not found", Place::NoFile, 0, false, CountedDelete, StrayFileDeletion::AlreadyGone, 1,
     0},
    {"path not found", Place::NoFolder, 0, false, CountedDelete, StrayFileDeletion::AlreadyGone,
     1, 0},
    {"in use for nine attempts", Place::File, FILE_ATTRIBUTE_NORMAL, false, InUseForNineAttempts,
     StrayFileDeletion::Deleted, 10, 0},
    {"held open throughout", Place::File, ReadOnlyHidden, true, CountedDelete,
     StrayFileDeletion::Failed, 10, ERROR_SHARING_VIOLATION},
    {"gone at the tenth attempt", Place::File, FILE_ATTRIBUTE_NORMAL, false,
     DeletedElsewhereAtTheTenthAttempt, StrayFileDeletion::AlreadyGone, 10, 0},
    {"access denied, delete pending", Place::File, FILE_ATTRIBUTE_NORMAL, false,
     DeletePendingElsewhere, StrayFileDeletion::AlreadyGone, 10, 0},
    {"access denied, no delete pending", Place::File, FILE_ATTRIBUTE_NORMAL, false,
     DeleteDeniedWithoutPendingDelete, StrayFileDeletion::Failed, 10, ERROR_ACCESS_DENIED},
    {"write-protected", Place::File, ReadOnlyHidden, false, WriteProtected,
     StrayFileDeletion::Failed, 1, ERROR_WRITE_PROTECT},
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

const char* OutcomeName(StrayFileDeletion outcome) {
    switch (outcome) {
    case StrayFileDeletion::Deleted: return "Deleted";
    case StrayFileDeletion::AlreadyGone: return "AlreadyGone";
    case StrayFileDeletion::Failed: return "Failed";
    }
    return "?";
}

class StrayFileAnswers : public ::testing::TestWithParam<Answer> {
protected:
    void TearDown() override {
        ::SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    ScratchFolder folder_{"strayfile"};
    std::string path_;
};

TEST_P(StrayFileAnswers, AreToldApartAndRetriedOnlyWhileShared) {
    const Answer& answer = GetParam();
    path_ = answer.place == Place::NoFolder ? folder_ / "absent\\stray.cat" : folder_ / "stray.cat";
    if (answer.place == Place::File) {
        ASSERT_TRUE(WriteFileBytes(path_, "stray"));
        ASSERT_TRUE(::SetFileAttributesA(path_.c_str(), answer.attributes));
    }
    FileHandle holder;
    if (answer.heldOpen) {
        holder.Reset(::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.IsValid());
    }
    g_deletedElsewhere = path_;
    g_deleteAttempts = 0;
    DWORD error = NO_ERROR;
    StrayFileDeletion outcome;
    {
        const SavedSeam deletion(GetRepairSystemCalls().deleteFile, answer.deleteFile);
        outcome = DeleteStrayFile(AnsiToWide(path_), error);
    }
    holder.Reset();

    EXPECT_STREQ(OutcomeName(answer.outcome), OutcomeName(outcome));
    EXPECT_EQ(answer.attempts, g_deleteAttempts);
    const DWORD after = ::GetFileAttributesA(path_.c_str());
    if (answer.outcome == StrayFileDeletion::Failed) {
        EXPECT_EQ(answer.error, error);
        // It stays, with only its read-only bit taken.
        EXPECT_EQ(answer.attributes & FILE_ATTRIBUTE_HIDDEN,
                  after & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    } else if (answer.deleteFile != DeletePendingElsewhere) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, after);  // the pending deletion is the other's
    }
}

INSTANTIATE_TEST_SUITE_P(, StrayFileAnswers, ::testing::ValuesIn(Answers),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
