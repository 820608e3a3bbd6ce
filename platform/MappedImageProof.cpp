#include "MappedImageProof.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD Malformed = ERROR_BAD_EXE_FORMAT;
constexpr DWORD Different = ERROR_FILE_INVALID;

bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

DWORD ReadDword(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Where the headers of an image lie in `size` bytes from its start.
struct HeaderLayout {
    size_t ntOffset = 0;
    size_t imageBaseOffset = 0;
    size_t sectionsOffset = 0;
    size_t end = 0;  // the end of the section table
    IMAGE_NT_HEADERS32 nt = {};
    std::vector<IMAGE_SECTION_HEADER> sections;
};

// The layout of the headers in `data`, every offset checked against `size`.
bool ReadHeaderLayout(const BYTE* data, size_t size, HeaderLayout& layout) {
    IMAGE_DOS_HEADER dos;
    if (size < sizeof dos) return false;
    std::memcpy(&dos, data, sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
    layout.ntOffset = static_cast<size_t>(dos.e_lfanew);
    if (layout.ntOffset > size || size - layout.ntOffset < sizeof layout.nt) return false;
    std::memcpy(&layout.nt, data + layout.ntOffset, sizeof layout.nt);
    const IMAGE_FILE_HEADER& file = layout.nt.FileHeader;
    const IMAGE_OPTIONAL_HEADER32& optional = layout.nt.OptionalHeader;
    if (layout.nt.Signature != IMAGE_NT_SIGNATURE || file.Machine != IMAGE_FILE_MACHINE_I386 ||
        file.SizeOfOptionalHeader < sizeof optional ||
        optional.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        optional.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_BASERELOC)
        return false;
    layout.imageBaseOffset = layout.ntOffset + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                             offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase);
    layout.sectionsOffset = layout.ntOffset + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                            file.SizeOfOptionalHeader;
    const size_t tableSize = size_t{file.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (layout.sectionsOffset > size || size - layout.sectionsOffset < tableSize) return false;
    layout.end = layout.sectionsOffset + tableSize;
    if (layout.end > optional.SizeOfHeaders || optional.SizeOfHeaders > optional.SizeOfImage)
        return false;
    layout.sections.resize(file.NumberOfSections);
    if (tableSize != 0) std::memcpy(layout.sections.data(), data + layout.sectionsOffset, tableSize);
    return true;
}

// Reads exactly `size` bytes of `file` at `offset`; a file that ends before
// them is malformed.
bool ReadAt(HANDLE file, ULONGLONG offset, BYTE* buffer, DWORD size) {
    if (size == 0) return true;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file, buffer, size, &read, &at))
        return Fail(::GetLastError() == ERROR_HANDLE_EOF ? Malformed : ::GetLastError());
    return read == size || Fail(Malformed);
}

// The size a section takes in memory.
DWORD SizeInMemory(const IMAGE_SECTION_HEADER& section) {
    return section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
}

// The addresses (relative to the image) of the file's HIGHLOW relocations.
bool ReadRelocations(HANDLE file, const HeaderLayout& layout, std::vector<DWORD>& targets) {
    const IMAGE_DATA_DIRECTORY& directory =
        layout.nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    if (directory.Size == 0) return true;
    // The relocations lie in the raw data of one section.
    const IMAGE_SECTION_HEADER* holder = nullptr;
    for (const IMAGE_SECTION_HEADER& section : layout.sections)
        if (directory.VirtualAddress >= section.VirtualAddress &&
            ULONGLONG{directory.VirtualAddress} + directory.Size <=
                ULONGLONG{section.VirtualAddress} + section.SizeOfRawData)
            holder = &section;
    if (!holder) return Fail(Malformed);
    std::vector<BYTE> data(directory.Size);
    const ULONGLONG offset =
        ULONGLONG{holder->PointerToRawData} + (directory.VirtualAddress - holder->VirtualAddress);
    if (!ReadAt(file, offset, data.data(), directory.Size)) return false;
    const DWORD imageSize = layout.nt.OptionalHeader.SizeOfImage;
    size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < sizeof(IMAGE_BASE_RELOCATION)) return Fail(Malformed);
        const DWORD page = ReadDword(&data[at]);
        const DWORD blockSize = ReadDword(&data[at + sizeof(DWORD)]);
        if (blockSize < sizeof(IMAGE_BASE_RELOCATION) || blockSize > data.size() - at ||
            blockSize % sizeof(WORD) != 0)
            return Fail(Malformed);
        for (size_t entry = at + sizeof(IMAGE_BASE_RELOCATION); entry < at + blockSize;
             entry += sizeof(WORD)) {
            WORD value;
            std::memcpy(&value, &data[entry], sizeof value);
            const unsigned kind = value >> 12;
            if (kind == IMAGE_REL_BASED_ABSOLUTE) continue;
            if (kind != IMAGE_REL_BASED_HIGHLOW) return Fail(Malformed);
            const ULONGLONG target = ULONGLONG{page} + (value & 0x0FFFu);
            if (target + sizeof(DWORD) > imageSize) return Fail(Malformed);
            targets.push_back(static_cast<DWORD>(target));
        }
        at += blockSize;
    }
    return true;
}

// The headers of the file against the mapped ones, which end at the same
// place: equal but for the image base, which is the file's or the address
// the image was loaded at.
bool HeadersMatch(const BYTE* fileHeaders, const BYTE* mapped, const HeaderLayout& layout,
                  ULONG_PTR loadedAt) {
    const size_t base = layout.imageBaseOffset;
    const size_t afterBase = base + sizeof(DWORD);
    if (std::memcmp(fileHeaders, mapped, base) != 0 ||
        std::memcmp(fileHeaders + afterBase, mapped + afterBase, layout.end - afterBase) != 0)
        return false;
    const DWORD fileBase = layout.nt.OptionalHeader.ImageBase;
    const DWORD mappedBase = ReadDword(mapped + base);
    return mappedBase == fileBase || mappedBase == static_cast<DWORD>(loadedAt);
}

// One compared section as the file gives it once relocated by `delta`, but
// for the import address table, against its mapped bytes.
bool SectionMatches(HANDLE file, const IMAGE_SECTION_HEADER& section,
                    const IMAGE_OPTIONAL_HEADER32& optional,
                    const std::vector<DWORD>& relocations, DWORD delta, const BYTE* mapped) {
    const DWORD start = section.VirtualAddress;
    const DWORD imageSize = optional.SizeOfImage;
    const DWORD alignment = optional.SectionAlignment;
    if (alignment == 0 || ULONGLONG{start} + SizeInMemory(section) > imageSize)
        return Fail(Malformed);
    // The section's pages: the loader fills them from the raw data as far as
    // it goes, past the virtual size too (into executable memory for code).
    const ULONGLONG pages =
        (ULONGLONG{SizeInMemory(section)} + alignment - 1) / alignment * alignment;
    const DWORD size = static_cast<DWORD>(pages < imageSize - start ? pages : imageSize - start);
    const DWORD rawSize = section.SizeOfRawData < size ? section.SizeOfRawData : size;
    std::vector<BYTE> expected(size, 0);
    if (!ReadAt(file, section.PointerToRawData, expected.data(), rawSize)) return false;
    for (const DWORD target : relocations) {
        if (target + sizeof(DWORD) <= start || target >= ULONGLONG{start} + size) continue;
        // A relocation across the section's edge.
        if (target < start || ULONGLONG{target} + sizeof(DWORD) > ULONGLONG{start} + size)
            return Fail(Malformed);
        BYTE* at = &expected[target - start];
        const DWORD value = ReadDword(at) + delta;
        std::memcpy(at, &value, sizeof value);
    }
    // The import address table, which the loader fills, as it is mapped.
    const IMAGE_DATA_DIRECTORY& addressTable = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    if (addressTable.Size != 0 && addressTable.VirtualAddress < ULONGLONG{start} + size &&
        ULONGLONG{addressTable.VirtualAddress} + addressTable.Size > start) {
        if (addressTable.VirtualAddress < start ||
            ULONGLONG{addressTable.VirtualAddress} + addressTable.Size > ULONGLONG{start} + size)
            return Fail(Malformed);
        std::memcpy(&expected[addressTable.VirtualAddress - start],
                    mapped + addressTable.VirtualAddress, addressTable.Size);
    }
    return std::memcmp(expected.data(), mapped + start, size) == 0 || Fail(Different);
}

bool Holds(const IMAGE_SECTION_HEADER& section, const IMAGE_DATA_DIRECTORY& directory) {
    return directory.Size != 0 && directory.VirtualAddress >= section.VirtualAddress &&
           directory.VirtualAddress - section.VirtualAddress < SizeInMemory(section);
}

// What the mapped image's thread-local storage directory names: the
// template of the thread-local data and the list of callbacks that the loader
// calls before the entry point (in this build the list lies among the
// run-time's lists of initializers, which its start-up calls). Empty when the
// image has no such directory; false when it names places outside the image.
bool ReadThreadLocalParts(const BYTE* mapped, const IMAGE_OPTIONAL_HEADER32& optional,
                          IMAGE_DATA_DIRECTORY& data, IMAGE_DATA_DIRECTORY& callbacks) {
    data = {};
    callbacks = {};
    const IMAGE_DATA_DIRECTORY& directory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (optional.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_TLS || directory.Size == 0)
        return true;
    if (directory.Size < sizeof(IMAGE_TLS_DIRECTORY32) ||
        ULONGLONG{directory.VirtualAddress} + sizeof(IMAGE_TLS_DIRECTORY32) > optional.SizeOfImage)
        return false;
    IMAGE_TLS_DIRECTORY32 tls;
    std::memcpy(&tls, mapped + directory.VirtualAddress, sizeof tls);
    const DWORD base = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(mapped));
    const auto within = [&](DWORD address) {
        return address >= base && address - base < optional.SizeOfImage;
    };
    if (tls.StartAddressOfRawData != 0) {
        if (!within(tls.StartAddressOfRawData)) return false;
        data.VirtualAddress = tls.StartAddressOfRawData - base;
        data.Size = 1;
    }
    if (tls.AddressOfCallBacks != 0) {
        if (!within(tls.AddressOfCallBacks)) return false;
        callbacks.VirtualAddress = tls.AddressOfCallBacks - base;
        callbacks.Size = sizeof(DWORD);
    }
    return true;
}

// Whether the section is compared: those that neither the loader nor the
// program writes, and the writable ones of this build that the loader reads
// and nobody writes, the imports (what a changed file would take from
// another library), the resources (the program's manifest) and the
// thread-local template and callbacks. Discardable ones, which the loader may
// drop, are not.
bool IsCompared(const IMAGE_SECTION_HEADER& section, const IMAGE_OPTIONAL_HEADER32& optional,
                const IMAGE_DATA_DIRECTORY& threadData,
                const IMAGE_DATA_DIRECTORY& threadCallbacks) {
    if (section.Characteristics & IMAGE_SCN_MEM_DISCARDABLE) return false;
    return !(section.Characteristics & IMAGE_SCN_MEM_WRITE) ||
           Holds(section, optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]) ||
           Holds(section, optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE]) ||
           Holds(section, threadData) || Holds(section, threadCallbacks);
}

}  // namespace

bool FileMatchesMappedImage(HANDLE file, const void* image, ULONG_PTR loadedAt) {
    const BYTE* mapped = static_cast<const BYTE*>(image);
    // The mapped headers are the loader's: they are read as far as their
    // pages go.
    MEMORY_BASIC_INFORMATION pages = {};
    if (!::VirtualQuery(mapped, &pages, sizeof pages) || pages.State != MEM_COMMIT)
        return Fail(ERROR_INVALID_ADDRESS);
    HeaderLayout mappedLayout;
    if (!ReadHeaderLayout(mapped, pages.RegionSize, mappedLayout)) return Fail(Malformed);

    std::vector<BYTE> fileHeaders(mappedLayout.end);
    if (!ReadAt(file, 0, fileHeaders.data(), static_cast<DWORD>(fileHeaders.size()))) return false;
    HeaderLayout layout;
    if (!ReadHeaderLayout(fileHeaders.data(), fileHeaders.size(), layout)) return Fail(Malformed);
    if (layout.end != mappedLayout.end || !HeadersMatch(fileHeaders.data(), mapped, layout, loadedAt))
        return Fail(Different);

    std::vector<DWORD> relocations;
    if (!ReadRelocations(file, layout, relocations)) return false;
    const DWORD delta = static_cast<DWORD>(loadedAt) - layout.nt.OptionalHeader.ImageBase;
    const IMAGE_OPTIONAL_HEADER32& optional = layout.nt.OptionalHeader;
    IMAGE_DATA_DIRECTORY threadData, threadCallbacks;
    if (!ReadThreadLocalParts(mapped, optional, threadData, threadCallbacks))
        return Fail(Malformed);
    for (const IMAGE_SECTION_HEADER& section : layout.sections) {
        if (!IsCompared(section, optional, threadData, threadCallbacks)) continue;
        if (!SectionMatches(file, section, optional, relocations, delta, mapped)) return false;
    }
    return true;
}
