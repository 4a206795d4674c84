/*
 * Loads a named picture on first use and remembers the outcome, failure included. Bitmaps go
 * through the engine's shared list, while an editable picture belongs to this reference. Read and
 * Assign release the old pictures before they take a new name.
 */
#include "skin/TSkinImageRef.h"

#include "skin/SkinGraphics.h"
#include "skin/TFSFileSkinReader.h"
#include "skin/TFSSkinEngine.h"
#include "skin/TSkinImage.h"
#include "skin/TSkinXmlNode.h"

TSkinImageRef::TSkinImageRef(TFSSkinEngine *engine, TObject *owner) : Engine(engine), Owner(owner) {}

TSkinImageRef::~TSkinImageRef()
{
    Release();
}

void TSkinImageRef::Read(const TSkinXmlNode &node, const AnsiString &folder)
{
    Release();
    Name = node.Attr("Name");
    Type = node.Attr("Type");
    Folder = folder;
}

void TSkinImageRef::Assign(const TSkinImageRef &source)
{
    Release();
    Name = source.Name;
    Type = source.Type;
    Folder = source.Folder;
}

void TSkinImageRef::Release()
{
    // Tested before the flag is reset below: a shared bitmap stays with the engine's list.
    if (!Shared)
        SkinFreeGraphic(m_bitmap);
    SkinFreeGraphic(m_picture);
    m_bitmap = nullptr;
    m_picture = nullptr;
    Shared = false;
    // Clearing the tried flags lets the next call load again, also after a failure.
    m_bitmapTried = false;
    m_pictureTried = false;
}

TGraphic *TSkinImageRef::Bitmap()
{
    if (m_bitmap || m_bitmapTried || !IsSet() || !Engine || !Engine->Reader)
        return m_bitmap;
    // Set before loading, so a picture that fails is not looked for again on every call until
    // Release.
    m_bitmapTried = true;
    // Shared by name alone; Type and Folder count only when the picture is loaded.
    if (TSkinImage *image = Engine->SharedImages.Find(Name)) {
        if (image->Bitmap) {
            m_bitmap = image->Bitmap;
            Shared = true;
            return m_bitmap;
        }
        // An entry without a bitmap is of no use to anyone: load it again.
        Engine->SharedImages.Delete(Name);
    }
    TGraphic *loaded = Engine->Reader->LoadSkinImage(Name, Type, kBitmap, Folder);
    if (!loaded)
        return nullptr;
    m_bitmap = Engine->SharedImages.Add(new TSkinImage(Engine, Name, loaded))->Bitmap;
    Shared = true;
    return m_bitmap;
}

TGraphic *TSkinImageRef::Picture()
{
    if (m_picture || m_pictureTried || !IsSet() || !Engine || !Engine->Reader)
        return m_picture;
    m_pictureTried = true;
    // Loaded separately for each reference and not put in the shared list, so Release frees it.
    m_picture = Engine->Reader->LoadSkinImage(Name, Type, kPicture, Folder);
    return m_picture;
}
