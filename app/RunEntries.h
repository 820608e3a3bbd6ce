// The ids of the entries the run logs, one namespace per category. Within its
// category an id names one entry; it is what the entry shows as its source
// line.
#pragma once

#include <cstdint>

// "SxsMender": the repair of the store and the run's result.
namespace SxsMenderEntry {
constexpr int32_t VersionTestAnswer = 119;
constexpr int32_t VersionFunctionsMissing = 123;
constexpr int32_t UnsupportedWindows = 128;
constexpr int32_t RepairingManifests = 137;
constexpr int32_t CriticalTestSkipped = 140;
constexpr int32_t CheckingForDll = 157;
constexpr int32_t DeletingLeftoverNewFile = 161;
constexpr int32_t LeftoverNewFileWouldBeDeleted = 162;
constexpr int32_t LeftoverNewFileNotDeleted = 163;
constexpr int32_t ResourceNotFound = 166;
constexpr int32_t LoadingResource = 173;
constexpr int32_t ResourceNotLoaded = 178;
constexpr int32_t ResourceNotLocked = 187;
constexpr int32_t CheckingForManifest = 195;
constexpr int32_t CheckingContents = 199;
constexpr int32_t ManifestNotOpenedForReading = 201;
constexpr int32_t SizesDiffer = 205;
constexpr int32_t ReadShort = 217;
constexpr int32_t ContentsDiffer = 225;
constexpr int32_t ContentsIdentical = 230;
constexpr int32_t ManifestMissing = 238;
constexpr int32_t RepairingManifest = 246;
constexpr int32_t ManifestWouldBeRepaired = 247;
constexpr int32_t WriteShort = 257;
constexpr int32_t WriteFailedReason = 258;
constexpr int32_t FlushFailed = 260;
constexpr int32_t ManifestWritten = 265;
constexpr int32_t ReplaceFailed = 268;
constexpr int32_t NewFileNotDeleted = 270;
constexpr int32_t NewFileNotOpened = 272;
constexpr int32_t NewFileNotOpenedReason = 273;
constexpr int32_t DllNotInstalled = 283;
constexpr int32_t OrphanedManifestDeleted = 293;
constexpr int32_t OrphanedManifestDeletedElsewhere = 295;
constexpr int32_t OrphanedManifestWouldBeDeleted = 296;
constexpr int32_t OrphanedManifestNotDeleted = 298;
constexpr int32_t OrphanedCatalogDeleted = 317;
constexpr int32_t OrphanedCatalogDeletedElsewhere = 319;
constexpr int32_t OrphanedCatalogWouldBeDeleted = 320;
constexpr int32_t OrphanedCatalogNotDeleted = 322;
constexpr int32_t CriticalFilesMissing = 334;
constexpr int32_t Wow64SystemFolder = 358;
constexpr int32_t Result = 419;
constexpr int32_t VerifyResult = 421;  // the result of a run that changed nothing (/verify)
constexpr int32_t WindowStationNotVisible = 424;
constexpr int32_t QuietRun = 426;
}  // namespace SxsMenderEntry

// "ResourceManifests": a manifest or catalog found without its DLL.
namespace ResourceManifestsEntry {
constexpr int32_t OrphanedManifest = 287;
constexpr int32_t OrphanedCatalog = 311;
}  // namespace ResourceManifestsEntry

// "Module": the start and the end of the run.
namespace ModuleEntry {
constexpr int32_t Initializing = 356;
constexpr int32_t Terminating = 429;
}  // namespace ModuleEntry

// "Exception": the unexpected ends of a run.
namespace ExceptionEntry {
constexpr int32_t EscapedRepair = 370;
constexpr int32_t Aborted = 371;
constexpr int32_t Unhandled = 372;
}  // namespace ExceptionEntry
