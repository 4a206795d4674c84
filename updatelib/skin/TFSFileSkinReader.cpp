/*
 * Finds skins as folders on disk and opens their XML files and pictures. SetSkin picks the current
 * folder and makes the engine reload; OpenSkinXml and LoadSkinImage then resolve bare names
 * against that folder. Paths keep their backslash form in the reader's fields and pass through
 * PosixPath just before a system call.
 */
#include "skin/TFSFileSkinReader.h"

#include "Win32Path.h"
#include "base/WideFileUtils.h"
#include "skin/SkinGraphics.h"
#include "skin/TFSSkinEngine.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {
// Paths here are in the library's own form, "\" between names, as AppFolderFile hands them out;
// a "/" is taken as a separator too. They are mapped only where the file system is asked.
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool HasFolderPart(const AnsiString &name)
{
    return name.find_first_of("\\/") != AnsiString::npos;
}

// The extension of the file-name part, without the dot; empty when there is none.
AnsiString ExtensionOf(const AnsiString &name)
{
    // A dot before the last separator belongs to a folder: "skins.v2\main" has no extension.
    const size_t separator = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    if (dot == AnsiString::npos || (separator != AnsiString::npos && dot < separator))
        return AnsiString();
    return name.substr(dot + 1);
}

AnsiString JoinPath(const AnsiString &folder, const AnsiString &name)
{
    if (folder.empty())
        return name;
    return IsSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

bool IsFolder(const AnsiString &path)
{
    struct stat st;
    return !path.empty() && ::stat(PosixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}

TFSFileSkinReader::TFSFileSkinReader(TFSSkinEngine *engine) : Engine(engine) {}

TFSFileSkinReader::~TFSFileSkinReader() = default;

AnsiString TFSFileSkinReader::RootFolder() const
{
    return AppFolderFile(RootName);
}

// Visits the subfolders in the order readdir gives them, which is not sorted. The callback returns
// false to stop, and the skin it stopped at is not counted. Without a callback the result is 0.
int TFSFileSkinReader::EnumSkins(void *target, int value, TSkinEnumProc callback, void *userData)
{
    int count = 0;
    const AnsiString root = RootFolder();
    DIR *dir = ::opendir(PosixPath(root).c_str());
    if (!dir)
        return 0;
    while (const dirent *entry = ::readdir(dir)) {
        const AnsiString name = entry->d_name;
        if (name == "." || name == ".." || !IsFolder(JoinPath(root, name)))
            continue;
        if (!callback || !callback(userData, name, name, value, target))
            break;
        ++count;
    }
    ::closedir(dir);
    return count;
}

bool TFSFileSkinReader::SetSkin(const AnsiString &name)
{
    // A bare name is placed under the root folder; a name with a separator is taken as the folder
    // itself.
    const AnsiString folder = HasFolderPart(name) ? name : AppFolderSubPath(RootName, name).second;
    SkinName = name;
    if (folder != SkinFolder) {
        // Stored before the reload, because OpenSkinXml builds its paths from SkinFolder. Choosing
        // the same folder again does not reload.
        SkinFolder = folder;
        if (Engine)
            Engine->ReloadSkin(true);
    }
    return IsFolder(folder);
}

TSkinXmlNode TFSFileSkinReader::OpenSkinXml(const AnsiString &name, AnsiString *openedFile)
{
    const AnsiString plain = HasFolderPart(name) ? name : JoinPath(SkinFolder, name);
    // "main" is tried as "main.xml" and then as "main", while "main.skin" is tried only as
    // written. If nothing opens, the result is a null node and openedFile is left as it was.
    std::vector<AnsiString> candidates;
    if (ExtensionOf(plain).empty())
        candidates.push_back(plain + "." + Extension);
    candidates.push_back(plain);
    for (const AnsiString &file : candidates) {
        TSkinXmlNode root = TSkinXmlNode::OpenDocumentElement(file);
        if (!root.IsNull()) {
            if (openedFile)
                *openedFile = file;
            return root;
        }
    }
    return TSkinXmlNode();
}

TGraphic *TFSFileSkinReader::LoadSkinImage(const AnsiString &name, const AnsiString &type, int kind,
                                           const AnsiString &folder)
{
    AnsiString file;
    // A name with a folder part is used as it stands, unless it begins with a dot:
    // "..\shared\a.png" is joined to the given folder, or else to the skin's folder. HasFolderPart
    // also guarantees that name[0] exists.
    if (HasFolderPart(name) && name[0] != '.')
        file = name;
    else if (!folder.empty())
        file = JoinPath(folder, name);
    else if (!SkinFolder.empty())
        file = JoinPath(SkinFolder, name);
    else
        file = name;
    const AnsiString fileType = type.empty() ? ExtensionOf(name) : type;
    return SkinLoadPictureFile(file, fileType, kind);
}
