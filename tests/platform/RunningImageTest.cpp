// The proof that a file is the image a process runs: this test program's own
// image against its own file and against files changed from it in one place
// each; a library that the loader relocated; a probe program whose file is
// swapped while it is started suspended; and the hold of a proved file
// against the rename, deletion and writing of other programs.
#include "CodePageText.h"
#include "MappedImageProof.h"
#include "NamedCases.h"
#include "RunningImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace {

const std::string Probe = std::string(SXS_TEST_BIN) + "\\platform\\running_image_probe.exe";
const std::string RelocatableLibrary =
    std::string(SXS_TEST_BIN) + "\\platform\\relocatable_image.dll";
constexpr ULONG_PTR RelocatablePreferredBase = 0x63000000;

std::string OwnPath() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

FileHandle OpenForReading(const std::string& path) {
    return FileHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
}

DWORD Dword(const std::string& bytes, size_t at) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

void SetDword(std::string& bytes, size_t at, DWORD value) {
    std::memcpy(&bytes[at], &value, sizeof value);
}

// Where things lie in the bytes of an image file, to change one of them.
struct FilePlaces {
    explicit FilePlaces(const std::string& bytes) : bytes(bytes) {
        nt = Dword(bytes, 0x3C);
        optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
        WORD optionalSize = 0, count = 0;
        std::memcpy(&count, bytes.data() + nt + 6, sizeof count);
        std::memcpy(&optionalSize, bytes.data() + nt + 20, sizeof optionalSize);
        sections = optional + optionalSize;
        sectionCount = count;
    }
    IMAGE_SECTION_HEADER Section(const char* name) const {
        for (size_t i = 0; i < sectionCount; ++i) {
            IMAGE_SECTION_HEADER section;
            std::memcpy(&section, bytes.data() + sections + i * sizeof section, sizeof section);
            if (std::strncmp(reinterpret_cast<const char*>(section.Name), name, 8) == 0)
                return section;
        }
        ADD_FAILURE() << "no section " << name;
        return {};
    }
    // The file offset of a data directory's start, in the section `name`.
    size_t Directory(int index, const char* name) const {
        const size_t entry = optional + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
                             index * sizeof(IMAGE_DATA_DIRECTORY);
        const IMAGE_SECTION_HEADER section = Section(name);
        return section.PointerToRawData + (Dword(bytes, entry) - section.VirtualAddress);
    }
    size_t DirectorySize(int index) const {
        return Dword(bytes, optional + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
                                index * sizeof(IMAGE_DATA_DIRECTORY) + sizeof(DWORD));
    }
    const std::string& bytes;
    size_t nt = 0, optional = 0, sections = 0, sectionCount = 0;
};

// The first relocation entry of the first block that is not ABSOLUTE.
size_t FirstRelocationEntry(const FilePlaces& places) {
    const size_t block = places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
    for (size_t entry = block + 8;; entry += 2)
        if ((static_cast<unsigned char>(places.bytes[entry + 1]) >> 4) != 0) return entry;
}

struct FileCase {
    const char* name;
    // Makes the file to compare from the bytes of this program's own file.
    std::function<std::string(const std::string& own)> make;
    bool proved;
    DWORD error;  // the last error when not proved
};

std::string ChangeByte(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

const FileCase FileCases[] = {
    {"OwnBytes", [](const std::string& own) { return own; }, true, 0},
    // Byte for byte the same program: nothing tells it from the file it was
    // mapped from, and starting it starts the same program.
    {"IdenticalCopy", [](const std::string& own) { return own; }, true, 0},
    {"AnotherProgram", [](const std::string&) { return ReadFileBytes(Probe); }, false,
     ERROR_FILE_INVALID},
    {"CodeByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER text = FilePlaces(own).Section(".text");
         return ChangeByte(own, text.PointerToRawData + text.SizeOfRawData / 2);
     },
     false, ERROR_FILE_INVALID},
    {"LastCodeByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER text = FilePlaces(own).Section(".text");
         return ChangeByte(own, text.PointerToRawData + text.Misc.VirtualSize - 1);
     },
     false, ERROR_FILE_INVALID},
    // Past the code's virtual size, in its last page: the loader maps the
    // file's bytes there too, into executable memory.
    {"CodeSlackByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER text = FilePlaces(own).Section(".text");
         EXPECT_LT(text.Misc.VirtualSize, text.SizeOfRawData);
         EXPECT_NE(0u, text.Misc.VirtualSize % 0x1000);
         return ChangeByte(own, text.PointerToRawData + text.Misc.VirtualSize);
     },
     false, ERROR_FILE_INVALID},
    // The run-time's lists of initializers and the thread callbacks, which are
    // called before main, lie in a writable section that nobody writes.
    {"StartupListByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER crt = FilePlaces(own).Section(".CRT");
         return ChangeByte(own, crt.PointerToRawData + crt.Misc.VirtualSize / 2);
     },
     false, ERROR_FILE_INVALID},
    {"ThreadLocalTemplateByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER tls = FilePlaces(own).Section(".tls");
         return ChangeByte(own, tls.PointerToRawData);
     },
     false, ERROR_FILE_INVALID},
    {"ReadOnlyDataByte",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER data = FilePlaces(own).Section(".rdata");
         return ChangeByte(own, data.PointerToRawData);
     },
     false, ERROR_FILE_INVALID},
    // An imported library's name: the import descriptors lie in a writable
    // section beside the address table.
    {"ImportedLibraryName",
     [](const std::string& own) {
         const FilePlaces places(own);
         const IMAGE_SECTION_HEADER idata = places.Section(".idata");
         const size_t descriptor = places.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT, ".idata");
         const DWORD name = Dword(own, descriptor + offsetof(IMAGE_IMPORT_DESCRIPTOR, Name));
         return ChangeByte(own, idata.PointerToRawData + (name - idata.VirtualAddress));
     },
     false, ERROR_FILE_INVALID},
    {"HeaderByte",
     [](const std::string& own) {
         const FilePlaces places(own);
         return ChangeByte(own, places.optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfCode));
     },
     false, ERROR_FILE_INVALID},
    {"SectionTableByte",
     [](const std::string& own) {
         const FilePlaces places(own);
         return ChangeByte(own, places.sections + places.sectionCount * 40 - 1);
     },
     false, ERROR_FILE_INVALID},
    // Headers that end before their own section table.
    {"SectionTablePastTheHeaders",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         SetDword(bytes, places.optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders),
                  static_cast<DWORD>(places.sections));
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"DosHeaderByte", [](const std::string& own) { return ChangeByte(own, 2); }, false,
     ERROR_FILE_INVALID},
    // The image base alone: the relocations then no longer give the code.
    {"ImageBase",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         const size_t at = places.optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase);
         SetDword(bytes, at, Dword(bytes, at) + 0x10000);
         return bytes;
     },
     false, ERROR_FILE_INVALID},
    {"CutInTheHeaders", [](const std::string& own) { return own.substr(0, 0x100); }, false,
     ERROR_BAD_EXE_FORMAT},
    {"CutInTheCode",
     [](const std::string& own) {
         const IMAGE_SECTION_HEADER text = FilePlaces(own).Section(".text");
         return own.substr(0, text.PointerToRawData + text.SizeOfRawData / 2);
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"CutOneByteBeforeTheRelocationsEnd",
     [](const std::string& own) {
         const FilePlaces places(own);
         return own.substr(0, places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc") +
                                  places.DirectorySize(IMAGE_DIRECTORY_ENTRY_BASERELOC) - 1);
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"RelocationOfAnotherKind",
     [](const std::string& own) {
         std::string bytes = own;
         const size_t entry = FirstRelocationEntry(FilePlaces(bytes));
         bytes[entry + 1] = static_cast<char>((bytes[entry + 1] & 0x0F) | (IMAGE_REL_BASED_DIR64 << 4));
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"RelocationBlockPastTheDirectory",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         const size_t block = places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         SetDword(bytes, block + 4,
                  static_cast<DWORD>(places.DirectorySize(IMAGE_DIRECTORY_ENTRY_BASERELOC) + 2));
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"RelocationBlockOfOddSize",
     [](const std::string& own) {
         std::string bytes = own;
         const size_t block =
             FilePlaces(bytes).Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         SetDword(bytes, block + 4, Dword(bytes, block + 4) - 1);
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    // Two blocks of odd size, after which the third lines up again: every
    // entry read lies within the directory, and only the size tells.
    {"TwoRelocationBlocksOfOddSize",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         const size_t block = places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         const size_t size = places.DirectorySize(IMAGE_DIRECTORY_ENTRY_BASERELOC);
         EXPECT_LE(18u + 8u, size);
         // Nothing but ABSOLUTE entries: at the image's own base no
         // relocation changes a byte.
         bytes.replace(block, size, size, '\0');
         SetDword(bytes, block, 0x1000);
         SetDword(bytes, block + 4, 9);
         SetDword(bytes, block + 9, 0x1000);
         SetDword(bytes, block + 13, 9);
         SetDword(bytes, block + 18, 0x1000);
         SetDword(bytes, block + 22, static_cast<DWORD>(size - 18));
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"RelocationBlockShorterThanItsHeader",
     [](const std::string& own) {
         std::string bytes = own;
         const size_t block =
             FilePlaces(bytes).Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         SetDword(bytes, block + 4, 6);
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    // The last two bytes of the headers' page and the first two of the code.
    {"RelocationAcrossASectionStart",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         const size_t block = places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         EXPECT_EQ(0x1000u, places.Section(".text").VirtualAddress);
         SetDword(bytes, block, 0);
         const size_t entry = FirstRelocationEntry(places);
         bytes[entry] = static_cast<char>(0xFE);
         bytes[entry + 1] = static_cast<char>((IMAGE_REL_BASED_HIGHLOW << 4) | 0x0F);
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
    {"RelocationPastTheImage",
     [](const std::string& own) {
         std::string bytes = own;
         const FilePlaces places(bytes);
         const size_t block = places.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, ".reloc");
         const DWORD imageSize =
             Dword(bytes, places.optional + offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage));
         SetDword(bytes, block, imageSize - 0x1000);
         // The first entry at the page's last three bytes: its four reach past the end.
         bytes[block + 8] = static_cast<char>(0xFD);
         bytes[block + 9] = static_cast<char>((IMAGE_REL_BASED_HIGHLOW << 4) | 0x0F);
         return bytes;
     },
     false, ERROR_BAD_EXE_FORMAT},
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class OwnImageAgainst : public ::testing::TestWithParam<FileCase> {};

TEST_P(OwnImageAgainst, ProvesOnlyItsOwnBytes) {
    const FileCase& c = GetParam();
    ScratchFolder folder("runningimage");
    const std::string path = folder / "image.exe";
    const std::string file = std::string(c.name) == "OwnBytes" ? OwnPath() : path;
    if (file == path) {
        ASSERT_TRUE(WriteFileBytes(path, c.make(ReadFileBytes(OwnPath()))));
    }
    const FileHandle opened = OpenForReading(file);
    ASSERT_TRUE(opened.IsValid()) << file;
    const HMODULE own = ::GetModuleHandleA(nullptr);
    ::SetLastError(0);
    EXPECT_EQ(c.proved,
              FileMatchesMappedImage(opened.Get(), own, reinterpret_cast<ULONG_PTR>(own)));
    if (!c.proved) {
        EXPECT_EQ(c.error, ::GetLastError());
    }
}

INSTANTIATE_TEST_SUITE_P(, OwnImageAgainst, ::testing::ValuesIn(FileCases), CaseName());

// The mapped headers name the image base of the file, or the address the
// image was loaded at: a file of another base, compared for a load at that
// base (so that its relocations change nothing), is not the mapped image.
TEST(OwnImage, IsNotProvedByAFileOfAnotherBaseAsIfLoadedThere) {
    ScratchFolder folder("otherbase");
    const std::string path = folder / "image.exe";
    std::string bytes = ReadFileBytes(OwnPath());
    const FilePlaces places(bytes);
    const size_t at = places.optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase);
    const DWORD otherBase = Dword(bytes, at) + 0x10000;
    SetDword(bytes, at, otherBase);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    const FileHandle opened = OpenForReading(path);
    EXPECT_FALSE(FileMatchesMappedImage(opened.Get(), ::GetModuleHandleA(nullptr), otherBase));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_INVALID), ::GetLastError());
}

// The program's own image is proved: its file held for reading alone, under
// the name it was started by.
TEST(RunningImage, ProvesTheProgramsOwnFile) {
    RunningImage image;
    ASSERT_TRUE(OpenRunningImage(nullptr, image)) << ::GetLastError();
    EXPECT_TRUE(image.file.IsValid());
    EXPECT_EQ(OwnPath(), image.path);
    // Another reader may open it; nobody may write it.
    EXPECT_TRUE(OpenForReading(OwnPath()).IsValid());
    FileHandle writer(::CreateFileA(OwnPath().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
}

// A library loaded away from its preferred base, which is reserved first.
class RelocatedImage : public ::testing::Test {
protected:
    void SetUp() override {
        reserved_ = ::VirtualAlloc(reinterpret_cast<void*>(RelocatablePreferredBase), 0x10000,
                                   MEM_RESERVE, PAGE_NOACCESS);
        ASSERT_NE(nullptr, reserved_) << "the preferred range is taken";
        library_.Reset(::LoadLibraryA(RelocatableLibrary.c_str()));
        ASSERT_TRUE(library_.IsValid()) << ::GetLastError();
        base_ = reinterpret_cast<ULONG_PTR>(library_.Get());
        ASSERT_NE(RelocatablePreferredBase, base_);
        file_ = OpenForReading(RelocatableLibrary);
        ASSERT_TRUE(file_.IsValid());
    }
    void TearDown() override {
        library_.Reset();
        if (reserved_) ::VirtualFree(reserved_, 0, MEM_RELEASE);
    }
    bool Proved(ULONG_PTR loadedAt) const {
        return FileMatchesMappedImage(file_.Get(), library_.Get(), loadedAt);
    }

    void* reserved_ = nullptr;
    LibraryHandle library_;
    ULONG_PTR base_ = 0;
    FileHandle file_;
};

TEST_F(RelocatedImage, IsProvedWithItsRelocationsApplied) { EXPECT_TRUE(Proved(base_)); }

// Proved through its module: the address it was loaded at is the module's.
TEST_F(RelocatedImage, IsProvedAsTheRunningImageOfItsModule) {
    RunningImage image;
    ASSERT_TRUE(OpenRunningImage(library_.Get(), image)) << ::GetLastError();
    EXPECT_TRUE(image.file.IsValid());
    char name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(library_.Get(), name, MAX_PATH);
    EXPECT_EQ(std::string(name, length), image.path);
}

TEST_F(RelocatedImage, IsNotProvedForAnotherAddress) {
    EXPECT_FALSE(Proved(base_ + 0x10000));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_INVALID), ::GetLastError());
    // As if not relocated at all.
    EXPECT_FALSE(Proved(RelocatablePreferredBase));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_INVALID), ::GetLastError());
}

// At its preferred base the same file is proved as it is, and an address it
// was not loaded at is refused.
TEST(ImageAtItsBase, IsProvedAsTheFileIsAndNotForAnotherAddress) {
    const LibraryHandle library(::LoadLibraryA(RelocatableLibrary.c_str()));
    ASSERT_TRUE(library.IsValid()) << ::GetLastError();
    ASSERT_EQ(RelocatablePreferredBase, reinterpret_cast<ULONG_PTR>(library.Get()));
    const FileHandle file = OpenForReading(RelocatableLibrary);
    EXPECT_TRUE(FileMatchesMappedImage(file.Get(), library.Get(), RelocatablePreferredBase));
    EXPECT_FALSE(
        FileMatchesMappedImage(file.Get(), library.Get(), RelocatablePreferredBase + 0x10000));
}

// The library's resources lie in a writable section that the loader reads
// and nobody writes: a file with another resource byte is not its image.
TEST(ImageAtItsBase, IsNotProvedByAFileWithAnotherResourceByte) {
    const LibraryHandle library(::LoadLibraryA(RelocatableLibrary.c_str()));
    ASSERT_TRUE(library.IsValid()) << ::GetLastError();
    ASSERT_EQ(RelocatablePreferredBase, reinterpret_cast<ULONG_PTR>(library.Get()));
    ScratchFolder folder("resourcebyte");
    const std::string path = folder / "image.dll";
    const std::string bytes = ReadFileBytes(RelocatableLibrary);
    const IMAGE_SECTION_HEADER resources = FilePlaces(bytes).Section(".rsrc");
    ASSERT_TRUE(WriteFileBytes(
        path, ChangeByte(bytes, resources.PointerToRawData + resources.Misc.VirtualSize - 1)));
    const FileHandle file = OpenForReading(path);
    ::SetLastError(0);
    EXPECT_FALSE(FileMatchesMappedImage(file.Get(), library.Get(), RelocatablePreferredBase));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_INVALID), ::GetLastError());
}

// A loaded library whose file is renamed away and a changed one put under its
// name: not proved, and an image that held another file and name before is
// left empty.
TEST(SwappedLibrary, IsNotProvedAndLeavesTheImageEmpty) {
    ScratchFolder folder("swappedlibrary");
    const std::string copy = folder / "swapped.dll";
    ASSERT_TRUE(::CopyFileA(RelocatableLibrary.c_str(), copy.c_str(), TRUE));
    const LibraryHandle library(::LoadLibraryA(copy.c_str()));
    ASSERT_TRUE(library.IsValid()) << ::GetLastError();
    ASSERT_TRUE(::MoveFileExA(copy.c_str(), (folder / "away.dll").c_str(), 0)) << ::GetLastError();
    std::string bytes = ReadFileBytes(RelocatableLibrary);
    const IMAGE_SECTION_HEADER text = FilePlaces(bytes).Section(".text");
    ASSERT_TRUE(WriteFileBytes(copy, ChangeByte(bytes, text.PointerToRawData + 0x10)));
    RunningImage image;
    image.file = OpenForReading(OwnPath());
    image.path = OwnPath();
    ASSERT_TRUE(image.file.IsValid());
    ::SetLastError(0);
    EXPECT_FALSE(OpenRunningImage(library.Get(), image));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_INVALID), ::GetLastError());
    EXPECT_FALSE(image.file.IsValid());
    EXPECT_EQ("", image.path);
}

// The probe started suspended from a copy, its file renamed away and another
// put under its name, then resumed: it proves its own image only when the
// file now under its name holds the same bytes.
struct SwapCase {
    const char* name;
    std::string (*replacement)();  // the new file's bytes; none when null
    DWORD exitCode;
};

const SwapCase SwapCases[] = {
    {"SameBytes", [] { return ReadFileBytes(Probe); }, 0},
    {"AnotherProgram", [] { return ReadFileBytes(OwnPath()); }, ERROR_FILE_INVALID},
    {"ChangedCode",
     [] {
         std::string bytes = ReadFileBytes(Probe);
         const IMAGE_SECTION_HEADER text = FilePlaces(bytes).Section(".text");
         return ChangeByte(bytes, text.PointerToRawData + 0x10);
     },
     ERROR_FILE_INVALID},
    {"NoFile", nullptr, ERROR_FILE_NOT_FOUND},
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class SwappedProbe : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwappedProbe, ProvesItsImageOnlyFromTheSameBytes) {
    const SwapCase& c = GetParam();
    ScratchFolder folder("swappedprobe");
    const std::string copy = folder / "probe.exe";
    ASSERT_TRUE(::CopyFileA(Probe.c_str(), copy.c_str(), TRUE));
    StartOptions options;
    options.suspended = true;
    StartedProcess probe("\"" + copy + "\" prove", options);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(::MoveFileExA(copy.c_str(), (folder / "away.exe").c_str(), 0)) << ::GetLastError();
    if (c.replacement) {
        ASSERT_TRUE(WriteFileBytes(copy, c.replacement()));
    }
    probe.Resume();
    EXPECT_EQ(static_cast<int>(c.exitCode), probe.Wait());
}

INSTANTIATE_TEST_SUITE_P(, SwappedProbe, ::testing::ValuesIn(SwapCases), CaseName());

// A program whose name the ANSI code page holds only as a best fit ("O" for
// the Greek capital omega, in code page 1252) is refused: its ANSI name
// would open another file. The probe is started by its short name.
TEST(ProbeUnderAnOmegaName, IsRefusedAsNotHeldExactly) {
    ScratchFolder folder("omegaprobe");
    const std::wstring wideFolder = Widen(folder.Path()) + L"\\srv\u03A9";
    ASSERT_TRUE(::CreateDirectoryW(wideFolder.c_str(), nullptr));
    const std::wstring wideCopy = wideFolder + L"\\probe.exe";
    ASSERT_TRUE(::CopyFileW(Widen(Probe).c_str(), wideCopy.c_str(), TRUE));
    wchar_t shortCopy[MAX_PATH];
    const DWORD length = ::GetShortPathNameW(wideCopy.c_str(), shortCopy, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    const std::string command = "\"" + Narrow(std::wstring(shortCopy, length)) + "\" prove";
    ASSERT_EQ(std::string::npos, command.find('?')) << command;
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, RunProcess(command));
}

// That the file at `copy` can be neither renamed (to `moved`), deleted nor
// opened for writing by this process.
void ExpectHeldAgainstThisProcess(const std::string& copy, const std::string& moved) {
    EXPECT_FALSE(::MoveFileExA(copy.c_str(), moved.c_str(), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    EXPECT_FALSE(::MoveFileExA(copy.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    EXPECT_FALSE(::DeleteFileA(copy.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    FileHandle writer(::CreateFileA(copy.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    EXPECT_TRUE(PathExists(copy));
}

// While the probe holds its proved file, this process can neither rename,
// delete nor write it; once the probe has let go and ended, it can.
TEST(HeldImage, RefusesTheRenameDeletionAndWritingOfOtherPrograms) {
    ScratchFolder folder("heldimage");
    const std::string copy = folder / "probe.exe";
    const std::string moved = folder / "moved.exe";
    ASSERT_TRUE(::CopyFileA(Probe.c_str(), copy.c_str(), TRUE));
    const std::string readyName = UniqueName("image-held");
    const std::string releaseName = UniqueName("image-release");
    const EventHandle ready(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    const EventHandle release(::CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str()));
    StartedProcess probe("\"" + copy + "\" hold " + readyName + " " + releaseName);
    ASSERT_TRUE(probe);
    const HANDLE either[] = {ready.Get(), probe.Handle()};
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, either, FALSE, 60000))
        << "the probe ended with " << probe.ExitCode();

    ExpectHeldAgainstThisProcess(copy, moved);

    ::SetEvent(release.Get());
    EXPECT_EQ(0, probe.Wait());
    EXPECT_TRUE(::MoveFileExA(copy.c_str(), moved.c_str(), 0)) << ::GetLastError();
}

// A byte-identical copy put under the probe's name while it was suspended is
// proved, but it is no mapped image, which nobody may write anyway: only the
// probe's hold keeps it from being written, renamed or deleted between the
// proof and a start from it.
TEST(HeldImage, KeepsAnIdenticalCopyPutUnderItsNameFromBeingChanged) {
    ScratchFolder folder("heldcopy");
    const std::string copy = folder / "probe.exe";
    const std::string moved = folder / "moved.exe";
    ASSERT_TRUE(::CopyFileA(Probe.c_str(), copy.c_str(), TRUE));
    const std::string readyName = UniqueName("copy-held");
    const std::string releaseName = UniqueName("copy-release");
    const EventHandle ready(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    const EventHandle release(::CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str()));
    StartOptions options;
    options.suspended = true;
    StartedProcess probe("\"" + copy + "\" hold " + readyName + " " + releaseName, options);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(::MoveFileExA(copy.c_str(), (folder / "away.exe").c_str(), 0)) << ::GetLastError();
    ASSERT_TRUE(WriteFileBytes(copy, ReadFileBytes(Probe)));
    probe.Resume();
    const HANDLE either[] = {ready.Get(), probe.Handle()};
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, either, FALSE, 60000))
        << "the probe ended with " << probe.ExitCode();

    ExpectHeldAgainstThisProcess(copy, moved);

    ::SetEvent(release.Get());
    EXPECT_EQ(0, probe.Wait());
    EXPECT_TRUE(::MoveFileExA(copy.c_str(), moved.c_str(), 0)) << ::GetLastError();
}

}  // namespace
