// The binary interface between the main program and the partitioning engine (libVelnarLib.so).
//
// This header is shared by both sides and must stay free of Qt. The records are exchanged as
// raw bytes, so every size and offset is pinned with static_assert. The interfaces are abstract
// classes whose virtual operations stand in the engine's slot order; unused slots are kept as
// placeholders, and none of them has a virtual destructor, which would take slots of its own.
//
// Sizes and positions of partitions are 64-bit counts of 512-byte sectors; DiskSize is in bytes.
// 16-bit texts are UTF-16 (char16_t; wchar_t is 4 bytes on this platform).
#ifndef ENGINEINTERFACE_H
#define ENGINEINTERFACE_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

#pragma pack(push, 1)

// One partition or unallocated region of a disk, in disk order. Also the form of a queued
// operation's partition and of a partition found by the recovery search.
struct PartitionInfo {
    uint64_t StartingOffset;     // first sector
    uint64_t PartitionLength;    // length in sectors
    uint8_t Reserved1[4];
    uint8_t Reserved2[8];
    uint32_t PartitionClass;     // PartitionClass: 1 primary, 2 extended, 4 logical
    uint32_t PartitionType;      // PartitionSystemId
    uint8_t Reserved3;
    uint32_t part_num;           // the engine's partition number
    uint32_t disk_num;           // the engine's disk number
    char DriveLetter[5];         // "E:"; empty = no letter
    int64_t FreeSectors;         // unused sectors inside the file system
    uint8_t Attributes;          // PartitionAttribute bits
    char16_t VolumeLabel[130];   // zero-terminated
    uint8_t Reserved4[260];
};

struct DiskGeometryInfo {
    uint8_t Reserved[8];
    uint32_t TracksPerCylinder;
    uint32_t SectorsPerTrack;    // TracksPerCylinder * SectorsPerTrack = one cylinder in sectors
    uint32_t BytesPerSector;
    uint64_t DiskSize;           // bytes
};

struct DiskIdEntry {
    uint8_t Reserved[8];
    uint32_t DiskId;             // the engine's number of the disk
};

struct DiskPhysicalInfo {
    uint8_t Reserved1[4];
    char Identifier[260];
    char Model[260];
    char Type[260];
    char Serial[260];
    uint32_t Number;             // a number the information bar formats
    char Scheme[260];
    uint8_t Reserved2[8];
};

// Request of OpAddCreate.
struct CreatePartitionParam {
    uint64_t StartOffSet;
    uint64_t PartitionLenght;
    uint32_t PartitionClass;             // 1 primary or 4 logical
    char PartitionDirveLetter[5];        // "E:"; empty for none
    uint32_t PartitionFilesystemType;    // FilesystemType bit; 0 leaves the partition unformatted
    uint32_t PartitionSectorsPerCluster;
    char16_t PartitionVolume[130];
};

// Request of OpAddRemove and OpAddDeleteAll.
struct RemovePartitionParam {
    uint8_t DestroyData;     // 1 = overwrite the data before deleting
    uint32_t DectoryLevel;   // ShredLevel; 0 when DestroyData is 0
};

#pragma pack(pop)

// Request of OpAddCopy; naturally aligned, unlike the packed records above.
struct CopyPartitionParam {
    uint32_t DestinationDisk;        // engine disk number
    uint32_t DestinationPart;        // part_num of the unallocated region that receives the copy
    uint64_t StartOffSet;
    uint64_t PartitionLenght;
    uint32_t PartitionType;          // FilesystemType bit of the source's system id
    uint32_t PartitionClass;
    char16_t PartitionVolume[260];   // zero-filled after the label
    char PartitionDriver;            // drive letter, 0 for none
};

// Request of OpAddFormat.
struct FormatPartitionParam {
    uint32_t PartitionFilesystemType;
    uint32_t PartitionSectorsPerCluster;
    char16_t PartitionVolume[130];
};

// Request of OpAddConvert.
struct ConvertPartitionParam {
    uint32_t PartitionFilesystemType;   // target FilesystemType bit
    uint32_t PartitionClass;            // the partition's class
    char16_t PartitionVolume[130];      // the partition's current label
};

static_assert(sizeof(PartitionInfo) == 579, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, PartitionLength) == 8, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, PartitionClass) == 28, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, PartitionType) == 32, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, part_num) == 37, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, disk_num) == 41, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, DriveLetter) == 45, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, FreeSectors) == 50, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, Attributes) == 58, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, VolumeLabel) == 59, "PartitionInfo layout");
static_assert(offsetof(PartitionInfo, Reserved4) == 319, "PartitionInfo layout");

static_assert(sizeof(DiskGeometryInfo) == 28, "DiskGeometryInfo layout");
static_assert(offsetof(DiskGeometryInfo, TracksPerCylinder) == 8, "DiskGeometryInfo layout");
static_assert(offsetof(DiskGeometryInfo, SectorsPerTrack) == 12, "DiskGeometryInfo layout");
static_assert(offsetof(DiskGeometryInfo, BytesPerSector) == 16, "DiskGeometryInfo layout");
static_assert(offsetof(DiskGeometryInfo, DiskSize) == 20, "DiskGeometryInfo layout");

static_assert(sizeof(DiskIdEntry) == 12, "DiskIdEntry layout");
static_assert(offsetof(DiskIdEntry, DiskId) == 8, "DiskIdEntry layout");

static_assert(sizeof(DiskPhysicalInfo) == 1316, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Identifier) == 4, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Model) == 264, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Type) == 524, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Serial) == 784, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Number) == 1044, "DiskPhysicalInfo layout");
static_assert(offsetof(DiskPhysicalInfo, Scheme) == 1048, "DiskPhysicalInfo layout");

static_assert(sizeof(CreatePartitionParam) == 293, "CreatePartitionParam layout");
static_assert(offsetof(CreatePartitionParam, PartitionClass) == 16, "CreatePartitionParam layout");
static_assert(offsetof(CreatePartitionParam, PartitionDirveLetter) == 20, "CreatePartitionParam layout");
static_assert(offsetof(CreatePartitionParam, PartitionFilesystemType) == 25, "CreatePartitionParam layout");
static_assert(offsetof(CreatePartitionParam, PartitionSectorsPerCluster) == 29, "CreatePartitionParam layout");
static_assert(offsetof(CreatePartitionParam, PartitionVolume) == 33, "CreatePartitionParam layout");

static_assert(offsetof(CopyPartitionParam, DestinationPart) == 4, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, StartOffSet) == 8, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, PartitionLenght) == 16, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, PartitionType) == 24, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, PartitionClass) == 28, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, PartitionVolume) == 32, "CopyPartitionParam layout");
static_assert(offsetof(CopyPartitionParam, PartitionDriver) == 552, "CopyPartitionParam layout");
static_assert(sizeof(CopyPartitionParam) == 560, "CopyPartitionParam layout");

static_assert(sizeof(FormatPartitionParam) == 268, "FormatPartitionParam layout");
static_assert(offsetof(FormatPartitionParam, PartitionVolume) == 8, "FormatPartitionParam layout");
static_assert(sizeof(ConvertPartitionParam) == 268, "ConvertPartitionParam layout");
static_assert(offsetof(ConvertPartitionParam, PartitionVolume) == 8, "ConvertPartitionParam layout");

static_assert(sizeof(RemovePartitionParam) == 5, "RemovePartitionParam layout");
static_assert(offsetof(RemovePartitionParam, DectoryLevel) == 1, "RemovePartitionParam layout");

// ---------------------------------------------------------------------------------------------
// Codes
// ---------------------------------------------------------------------------------------------

// One bit per kind of operation: the mask of QuerySupportActions and the type of a queued operation.
enum ActionFlag : uint32_t {
    AF_Move = 0x1,
    AF_Resize = 0x2,
    AF_Delete = 0x4,
    AF_Create = 0x8,
    AF_SetActive = 0x10,
    AF_Unused20 = 0x20,
    AF_Hide = 0x40,
    AF_Unhide = 0x80,
    AF_Format = 0x100,
    AF_Split = 0x200,
    AF_Merge = 0x400,
    AF_CopyPartition = 0x800,
    AF_Explore = 0x1000,
    AF_SetLabel = 0x2000,
    AF_ChangeDriveLetter = 0x4000,
    AF_Convert = 0x8000,
    AF_DeleteAllPartitions = 0x10000,
    AF_CopyDisk = 0x20000,
    AF_Check = 0x40000,
};

// Mask of QueryDiskSupportActions.
enum DiskActionFlag : uint32_t {
    DAF_DeleteAllPartitions = 0x1,
    DAF_CopyDisk = 0x2,
    DAF_Recover = 0x4,
};

// The PartitionType of a record: MBR partition-type ids plus two of the engine's own.
enum PartitionSystemId : uint32_t {
    PSI_FAT16 = 0x06,
    PSI_NTFS = 0x07,
    PSI_FAT32 = 0x0B,
    PSI_HiddenFAT16 = 0x16,
    PSI_HiddenNTFS = 0x17,
    PSI_HiddenFAT32 = 0x1B,
    PSI_Linux = 0x83,
    PSI_AF = 0xAF,
    PSI_Unformatted = 0xDA,
    PSI_Unallocated = 0xDB,
};

// Bits of OpGetFormatFilesystemType and of the request blocks.
enum FilesystemType : uint32_t {
    FST_FAT16 = 0x1,
    FST_FAT32 = 0x2,
    FST_NTFS = 0x4,
    FST_HiddenFAT16 = 0x8,
    FST_HiddenFAT32 = 0x10,
    FST_HiddenNTFS = 0x20,
    FST_Linux = 0x40,
    FST_AF = 0x80,
};

enum PartitionClass : uint32_t {
    PC_Primary = 1,
    PC_Extended = 2,
    PC_Logical = 4,
};

// Bits of PartitionInfo::Attributes.
enum PartitionAttribute : uint8_t {
    PA_Active = 0x1,
    PA_System = 0x2,
    PA_Boot = 0x4,
    PA_Hidden = 0x8,
};

// Overwrite levels of RemovePartitionParam::DectoryLevel: 3, 7 and 35 passes.
enum ShredLevel : uint32_t {
    L_LOW = 0,
    L_MID = 1,
    L_HIGH = 2,
};

// States of INotifySink::OnStateChanged.
enum NotifyState : int {
    Nt_OpBegin = 1,           // a: the operation's ActionFlag
    Nt_OpInitProgress = 2,    // a: number of progress steps
    Nt_OpProgress = 3,        // a: steps done since the last report; the answer -1 asks to stop
    Nt_OpEnd = 4,
    Nt_TextInfo = 6,          // c: zero-terminated 8-bit text, valid during the call only
    Nt_Restart2Native = 7,    // the work needs the boot-time mode
    Nt_FindParInfo = 8,       // c: PartitionInfo of a found partition
    Nt_UpdateSystemInfo = 9,  // a: the final result code
};

// Engine results: 0 success, otherwise the negative of one of these numbers. 1..42 follow the
// numbering of the C runtime the engine was built with (not Linux errno values).
enum VelnarError : int {
    VE_OK = 0,
    VE_EPERM = -1,
    VE_ENOENT = -2,
    VE_EIO = -5,
    VE_ENXIO = -6,
    VE_EBADF = -9,
    VE_EAGAIN = -11,
    VE_ENOMEM = -12,
    VE_EACCES = -13,
    VE_EBUSY = -16,
    VE_EEXIST = -17,
    VE_ENODEV = -19,
    VE_EINVAL = -22,
    VE_EFBIG = -27,
    VE_ENOSPC = -28,
    VE_EROFS = -30,
    VE_ERANGE = -34,
    VE_ENAMETOOLONG = -38,
    VE_ENOSYS = -40,
    VE_EILSEQ = -42,
    VE_OPEN_DISK = -50,
    VE_READ_DISK = -51,
    VE_WRITE_DISK = -52,
    VE_LOAD_PARTITION = -53,
    VE_UPDATE_PARTITION = -54,
    VE_INVALID_FILESYSTEM = -70,
    VE_INVALID_CLUSTER_SIZE = -71,
    VE_INVALID_PARTITION_TYPE = -72,
    VE_INVALID_DRIVE_LETTER = -73,
    VE_INVALID_PARTITION_LENGTH = -74,
    VE_INVALID_PARTITION_TABLE = -75,
    VE_TOO_MANY_PRIMARY = -76,
    VE_ALLOC_MEMORY = -77,
    VE_VOLUME_NEEDS_CHECK = -78,
    VE_CANCELLED = -79,
    VE_BAD_PARTITION_TABLE = -81,
    VE_PENDING_CONVERT = -82,
    VE_PENDING_OPERATIONS = -83,
    VE_PROTECTION_PROGRAM = -84,
};

// The queue holds at most this many operations; the next request is refused.
constexpr int kMaxPendingOperations = 20;

// ---------------------------------------------------------------------------------------------
// Interfaces (virtual operations in slot order)
// ---------------------------------------------------------------------------------------------

// The callback through which the engine reports progress. Called on the thread that made the
// long engine call, inside that call.
class INotifySink {
public:
    virtual int OnStateChanged(int state, long a, long b, void* c) { (void)state; (void)a; (void)b; (void)c; return 0; }
};

// Answer of QueryFileSystemInfo; owned by the engine.
class IFileSystemInfo {
public:
    virtual int Reserved0() = 0;
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int GetSectorsPerCluster() = 0;
};

// One queued operation; owned by the engine.
class IPendingOperation {
public:
    virtual int Reserved0() = 0;
    virtual int GetType() = 0;                                  // its ActionFlag
    virtual int GetPartition(PartitionInfo* before) = 0;
    virtual int GetResultPartition(PartitionInfo* after) = 0;
    virtual int GetCopySource(PartitionInfo* source) = 0;
    virtual int GetSourceDisk() = 0;                            // source disk of a disk copy
    virtual int GetDisk() = 0;                                  // engine disk the operation works on
};

class IEngineOps {
public:
    virtual int QuerySupportActions(int disk, int part, uint32_t* mask) = 0;                 // 0
    virtual int SetNotifySink(INotifySink* sink) = 0;                                         // 1
    virtual int OpAddMove(int disk, int part, uint64_t startPos, uint64_t endPos) = 0;        // 2
    virtual int OpAddResize(int disk, int part, uint64_t StartPos, uint64_t EndPos) = 0;      // 3
    virtual int OpAddRemove(int disk, int part, const RemovePartitionParam* param) = 0;       // 4
    virtual int OpAddCreate(int disk, int part, const CreatePartitionParam* param) = 0;       // 5
    virtual int OpAddSetActive(int disk, int part, uint8_t flag) = 0;                         // 6
    virtual int OpAddHide(int disk, int part, char letter, uint8_t hide) = 0;                 // 7
    virtual int OpAddFormat(int disk, int part, const FormatPartitionParam* param) = 0;       // 8
    virtual int Reserved9() = 0;                                                              // 9
    virtual int Reserved10() = 0;                                                             // 10
    virtual int OpGetDiskCount(int* count) = 0;                                               // 11
    virtual int OpGetDiskGeometry(DiskGeometryInfo* geometry, int count) = 0;                 // 12
    virtual int OpGetDiskIds(DiskIdEntry* ids, int count) = 0;                                // 13
    virtual int OpGetPartitionCount(int diskId, int* count) = 0;                              // 14
    virtual int OpGetPartitions(int diskId, PartitionInfo* records, int count) = 0;           // 15
    virtual int QueryFileSystemInfo(int disk, IFileSystemInfo** info, int part) = 0;          // 16
    virtual int OpUndo() = 0;                                                                 // 17
    virtual int OpCommit() = 0;                                                               // 18
    virtual int OpGetDiskPhyscialInfo(int position, DiskPhysicalInfo* info) = 0;              // 19
    virtual int QueryDiskSupportActions(int disk, uint32_t* mask) = 0;                        // 20
    virtual int OpAddCopy(int disk, int part, const CopyPartitionParam* param) = 0;           // 21
    virtual int OpAddSetLabel(int disk, int part, const char16_t* label) = 0;                 // 22
    virtual int OpAddChangeLetter(int disk, int part, char letter) = 0;                       // 23
    virtual int OpAddConvert(int disk, int part, const ConvertPartitionParam* param) = 0;     // 24
    virtual int OpCheckPartition(int disk, int part, int mode) = 0;                           // 25
    virtual int OpAddDeleteAll(int disk, const RemovePartitionParam* param) = 0;              // 26
    virtual int OpCopyDisk(int sourceDisk, int destinationDisk, uint32_t letterMask) = 0;     // 27
    virtual int OpGetPendingCount() = 0;                                                      // 28
    virtual int OpGetPendingOperation(IPendingOperation** item, int index) = 0;               // 29
    virtual int OpDiscardAll() = 0;                                                           // 30
    virtual int OpRestart2Native(int mode) = 0;                                               // 31
};

// Questions about a region or the machine; nothing is queued. The file-system and cluster
// questions take the partition's length in sectors.
class IEngineQuery {
public:
    virtual int OpGetSupportPartitionClass(int disk, int part, uint32_t* classMask) = 0;                       // 0
    virtual int OpGetFormatFilesystemType(uint64_t length, uint32_t* fsMask) = 0;                              // 1
    virtual int OpGetPartitionLimits(int disk, int part, uint64_t* minLength, uint64_t* maxLength) = 0;        // 2
    virtual int OpGetAvailableClusterSectorsFAT16(uint64_t length, uint32_t* minimum, uint32_t* deflt, uint32_t* maximum) = 0;  // 3
    virtual int OpGetAvailableClusterSectorsFAT32(uint64_t length, uint32_t* minimum, uint32_t* deflt, uint32_t* maximum) = 0;  // 4
    virtual int OpGetAvailableClusterSectorsNTFS(uint64_t length, uint32_t* minimum, uint32_t* deflt, uint32_t* maximum) = 0;   // 5
    virtual int OpGetAvailableDriveLetters(uint32_t* mask) = 0;                                                // 6
};

class IEngineRecovery {
public:
    virtual int OpAutoSearch(int reserved, INotifySink* sink) = 0;                     // 0
    virtual int OpCompleteSearch(int disk, int part, INotifySink* sink) = 0;           // 1
    virtual int OpQuickSearch(int disk, int part, INotifySink* sink) = 0;              // 2
    virtual int OpRecoverPartitions(const PartitionInfo* finds, int count) = 0;        // 3
};

class IEngine {
public:
    virtual int GetInfoList(int max, uint32_t* list, int* count) = 0;      // 0
    virtual int Reserved1() = 0;                                           // 1
    virtual int Reserved2() = 0;                                           // 2
    virtual int Release() = 0;                                             // 3
    virtual int GetOpsInterface(IEngineOps** ops) = 0;                     // 4
    virtual int GetQueryInterface(IEngineQuery** query) = 0;               // 5
    virtual int GetRecoveryInterface(IEngineRecovery** recovery) = 0;      // 6
};

// The engine's one export.
extern "C" {
typedef int (*InitVelnarFunc)(IEngine** engine);
}

#endif // ENGINEINTERFACE_H
