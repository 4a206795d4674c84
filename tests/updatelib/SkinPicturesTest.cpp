// Pictures of a skin: loaded by the reader by kind and type, shared by name among all items,
// dropped with a reload; the state rectangle checked against its picture; slices drawn and
// copied out; sizes scaled to the screen.

#include "TempFolder.h"

#include "StavixUnits.h"
#include "Win32TestHooks.h"
#include "graphics/BitmapUtils.h"
#include "graphics/TBitmap.h"
#include "graphics/TGPGraphic.h"
#include "skin/TFSFileSkinReader.h"
#include "skin/TFSSkinEngine.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinImage.h"
#include "skin/TSkinItem.h"
#include "skin/TSkinItemPart.h"
#include "skin/TSkinItemSlice.h"
#include "skin/TSkinItemState.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The hook is a plain function pointer with no context of its own, so the path it returns lives at
// file scope. The pointer ProgramPath() gives out is good only until the string is next assigned,
// which SetUp does for each test.
std::string g_programPath;
const char *ProgramPath() { return g_programPath.c_str(); }

// Pixels are written 0xAARRGGBB, as QImage and the 32-bit scan lines hold them: kRed is alpha FF,
// red FF, green and blue 0. A TColor has red in its lowest byte instead.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kFuchsia = 0xFFFF00FF;

// Gives each test its own program folder with a skin "Blue" in it and a fresh engine. A test
// writes its pictures and Controls.xml first and calls SetSkin("Blue") afterwards, so that the
// reader finds them.
class SkinPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // makeFolder creates one level at a time, so the folders are made from the outside in;
        // m_skin ends up as the innermost one.
        m_skin = m_tmp.makeFolder("prog");
        m_tmp.makeFolder("prog/Skin");
        m_skin = m_tmp.makeFolder("prog/Skin/Blue");
        g_programPath = m_tmp.file("prog/tessary");
        // Set before the units load and the engine is made, so that a question about the program's
        // path during either already gets the temporary folder.
        Win32Hooks().programPath = &ProgramPath;
        StavixUnits::UnloadAll();
        StavixUnits::LoadAll();
        // At 96 dots per inch sizes stay as the skin spells them; the scaling test raises this
        // itself.
        SetScreenDotsPerInchForTests(96);
        m_engine.reset(new TFSSkinEngine);
    }
    void TearDown() override
    {
        // The engine goes while the units are still loaded. Left to the member's own destructor,
        // it would die only after TearDown had unloaded and reloaded them.
        m_engine.reset();
        SetScreenDotsPerInchForTests(0);
        StavixUnits::UnloadAll();
        // The hooks return to their defaults while nothing is loaded, so the LoadAll below runs
        // without this test's path and leaves the library loaded for the next test.
        Win32Hooks() = Win32TestHooks();
        StavixUnits::LoadAll();
    }

    // Wraps the body in the root element and replaces an earlier Controls.xml.
    void controls(const std::string &body)
    {
        TempFolder::write(m_skin + "/Controls.xml", "<Skin>\n" + body + "</Skin>\n");
    }
    // A picture of the given size, filled, with the four corner pixels set apart.
    void picture(const std::string &name, int width, int height, uint32_t fill, QImage::Format format,
                 const char *type = nullptr)
    {
        // The format decides whether the file has alpha: RGB32 stores none, ARGB32 keeps that of
        // the fill. The corners are opaque under either. With no type given, Qt picks the file
        // format from the extension. A failed save ends only this helper, not the calling test.
        QImage image(width, height, format);
        image.fill(QColor::fromRgba(fill));
        image.setPixel(0, 0, kRed);
        image.setPixel(width - 1, 0, kGreen);
        image.setPixel(0, height - 1, kBlue);
        image.setPixel(width - 1, height - 1, kWhite);
        ASSERT_TRUE(image.save(QString::fromStdString(m_skin + "/" + name), type));
    }
    // Uses EXPECT because ASSERT needs a function returning void; a missing item is reported by
    // name and comes back as null.
    TSkinItem *item(const char *name)
    {
        TSkinItem *found = m_engine->FindItem(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempFolder m_tmp;
    std::string m_skin;
    std::unique_ptr<TFSSkinEngine> m_engine;
};

TEST_F(SkinPictures, TheReaderLoadsByKindAndType)
{
    picture("plain.bmp", 4, 3, kWhite, QImage::Format_RGB32, "BMP");
    picture("alpha.png", 4, 3, 0x80FFFFFF, QImage::Format_ARGB32);
    picture("opaque.png", 4, 3, kWhite, QImage::Format_RGB32);
    picture("bitmap.dat", 4, 3, kWhite, QImage::Format_RGB32, "BMP");
    // No Controls.xml is needed here: the skin only supplies the folder that an empty last
    // argument stands for.
    m_engine->Reader->SetSkin("Blue");
    TFSSkinReader *reader = m_engine->Reader;

    // Expected depth per file: only the picture with an alpha channel becomes 32-bit, the others
    // 24-bit.
    struct
    {
        const char *name;
        const char *type;
        TPixelFormat format;
    } bitmaps[] = {
        {"plain.bmp", "", pf24bit},
        {"alpha.png", "", pf32bit},
        {"opaque.png", "", pf24bit},
        {"bitmap.dat", "bmp", pf24bit},  // the type text wins over the extension
    };
    for (const auto &c : bitmaps) {
        // The caller owns what LoadSkinImage returns, hence the unique_ptr.
        std::unique_ptr<TGraphic> loaded(reader->LoadSkinImage(c.name, c.type, TSkinImageRef::kBitmap, ""));
        auto *bitmap = dynamic_cast<TBitmap *>(loaded.get());
        ASSERT_NE(bitmap, nullptr) << c.name;
        EXPECT_EQ(bitmap->PixelFormat(), c.format) << c.name;
        EXPECT_EQ(bitmap->Width(), 4);
        // The top byte is masked off because only the colour counts here. Red belongs to the top
        // left corner, so a picture loaded upside down would show blue.
        EXPECT_EQ(bitmap->ScanLine(0)[0] & 0xFFFFFF, kRed & 0xFFFFFF) << c.name;
    }
    EXPECT_EQ(reader->LoadSkinImage("missing.png", "", TSkinImageRef::kBitmap, ""), nullptr);
    EXPECT_EQ(reader->LoadSkinImage("plain.bmp", "png", TSkinImageRef::kBitmap, "/nowhere"), nullptr)
        << "a given folder is used instead of the skin's";

    // The same file asked for as kPicture comes back as an editable TGPGraphic instead of a
    // TBitmap. The skin's folder is passed explicitly this time.
    std::unique_ptr<TGraphic> editable(reader->LoadSkinImage("alpha.png", "", TSkinImageRef::kPicture, m_skin));
    auto *picture = dynamic_cast<TGPGraphic *>(editable.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->Editable());
    EXPECT_EQ(picture->Height(), 3);
    // A name with a folder part is taken as it is.
    std::unique_ptr<TGraphic> direct(reader->LoadSkinImage(m_skin + "/opaque.png", "", TSkinImageRef::kBitmap, "/x"));
    EXPECT_NE(direct, nullptr);
}

TEST_F(SkinPictures, ItemsShareOnePictureUntilTheNextReload)
{
    picture("shared.png", 8, 8, kWhite, QImage::Format_ARGB32);
    // Each item gets its picture from a different place: Button from the item, Edit from the part,
    // Label from the file's default. Edit also spells the name in another case.
    controls(R"(
  <Graphic Name="shared.png"/>
  <Item name="Button"><Graphic Name="shared.png"/><Part/></Item>
  <Item name="Edit"><Part><Graphic Name="Shared.PNG"/></Part></Item>
  <Item name="Label"><Part/></Item>
)");
    m_engine->Reader->SetSkin("Blue");
    // PictureRef() picks the nearest picture: the part's own, else the item's, else the file's
    // default.
    TSkinImageRef *button = item("Button")->Part(0)->PictureRef();
    TSkinImageRef *edit = item("Edit")->Part(0)->PictureRef();
    TSkinImageRef *label = item("Label")->Part(0)->PictureRef();
    EXPECT_EQ(button, &item("Button")->Picture) << "the item's picture";
    EXPECT_EQ(edit, &item("Edit")->Part(0)->Picture) << "the part's own picture";
    EXPECT_EQ(label, &m_engine->Files.Items(0)->DefaultPicture) << "the file's default picture";

    // The bitmap belongs to the engine's shared list, as the check of Items(0) below shows; the
    // references only borrow it, so nothing here deletes it.
    TGraphic *first = button->Bitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(edit->Bitmap(), first) << "shared under its name, whatever its case";
    EXPECT_EQ(label->Bitmap(), first);
    EXPECT_TRUE(button->Shared);
    ASSERT_EQ(m_engine->SharedImages.Count(), 1);
    EXPECT_EQ(m_engine->SharedImages.Items(0)->Bitmap, first);

    // After a reload the old pictures are gone: a changed file is read anew.
    picture("shared.png", 5, 5, kWhite, QImage::Format_ARGB32);
    m_engine->ReloadSkin(true);
    // The list is empty straight after the reload because pictures are loaded at the first
    // Bitmap() call, not by the reload itself.
    EXPECT_EQ(m_engine->SharedImages.Count(), 0);
    // Everything is looked up again, since pointers taken before the reload may be stale. The new
    // width, 5 instead of 8, proves a fresh read; comparing addresses would not, as memory can be
    // reused.
    TGraphic *second = item("Button")->Part(0)->PictureRef()->Bitmap();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Width(), 5);
}

TEST_F(SkinPictures, StateRectanglesAreCheckedAgainstThePicture)
{
    picture("states.png", 20, 10, 0x40FFFFFF, QImage::Format_ARGB32);
    // The picture is 20 wide. The first state covers columns 0 to 9, the second would end at 10 +
    // 11 = 21, and the third starts at -1. Both parts use the item's picture and so the same
    // bitmap.
    controls(R"(
  <Item name="Button"><Graphic Name="states.png"/>
    <Part><State Left="0" Top="0" Width="10" Height="10"/><State Left="10" Width="11"/><State Left="-1" Width="5"/></Part>
    <Part TransparentMode="Alpha"><State Left="10" Width="10" Height="10"/></Part>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItem *button = item("Button");
    TSkinItemPart *part = button->Part(0);
    auto *bitmap = dynamic_cast<TBitmap *>(part->PictureRef()->Bitmap());
    ASSERT_NE(bitmap, nullptr);
    // Without 32 bits there would be no alpha for the checks below to read.
    ASSERT_EQ(bitmap->PixelFormat(), pf32bit);

    // CheckedRect() does more than return the rectangle: it also sets the alpha of the pixels
    // inside, so it has to run before they are read.
    const TRect inside = part->State(0)->CheckedRect();
    EXPECT_EQ(inside, Rect(0, 0, 10, 10));
    EXPECT_EQ(bitmap->ScanLine(5)[5] >> 24, 0xFFu) << "made opaque inside the state's rectangle";
    EXPECT_EQ(bitmap->ScanLine(5)[15] >> 24, 0x40u) << "left alone outside it";
    EXPECT_EQ(part->State(1)->CheckedRect(), TRect()) << "reaches beyond the picture";
    EXPECT_EQ(part->State(2)->CheckedRect(), TRect()) << "starts left of it";

    // A part that blends by alpha keeps its picture's alpha.
    EXPECT_EQ(button->Part(1)->State(0)->CheckedRect(), Rect(10, 0, 20, 10));
    // Column 15 lies inside this part's state, yet keeps 0x40. The earlier calls had not touched
    // it either, because the two rejected states change nothing.
    EXPECT_EQ(bitmap->ScanLine(5)[15] >> 24, 0x40u);
}

TEST_F(SkinPictures, SlicesDrawNineCellsAndCopyOut)
{
    picture("frame.png", 6, 6, kGreen, QImage::Format_ARGB32);
    picture("keyed.bmp", 6, 6, kFuchsia, QImage::Format_RGB32, "BMP");
    // Margins of 2 cut the 6 pixel frame into cells of 2, 2 and 2 pixels each way; the slice
    // "none" has zero width.
    controls(R"(
  <Item name="Frame"><Graphic Name="frame.png"/>
    <Slice Id="all" rect="0,0,6,6"><Margins Left="2" Right="2" Top="2" Bottom="2"/></Slice>
    <Slice Id="none" rect="0,0,0,6"/>
  </Item>
  <Item name="Keyed"><Graphic Name="keyed.bmp"/>
    <Slice Id="key" rect="0,0,6,6" TransparentColor="clFuchsia"/>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItemSlice *all = item("Frame")->Slices.Items(0);

    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(10, 10);
    // Grey occurs in neither picture, so a pixel that is still grey was not drawn on.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            target.ScanLine(y)[x] = 0xFF808080;
    // Across 10 pixels the outer cells stay 2 wide and the middle one grows from 2 to 6: source
    // columns 0-1, 2-3 and 4-5 land on 0-1, 2-7 and 8-9, and rows likewise.
    all->Draw(*target.Canvas(), Rect(0, 0, 10, 10));
    // Corners keep their size, the rest stretches.
    EXPECT_EQ(target.ScanLine(0)[0], kRed);
    EXPECT_EQ(target.ScanLine(0)[9], kGreen);
    EXPECT_EQ(target.ScanLine(9)[0], kBlue);
    EXPECT_EQ(target.ScanLine(9)[9], kWhite);
    EXPECT_EQ(target.ScanLine(5)[5], kGreen);

    // An empty slice draws nothing.
    item("Frame")->Slices.Items(1)->Draw(*target.Canvas(), Rect(0, 0, 10, 10));
    // The red left by the first drawing is still there, so the empty slice did not clear the
    // target either.
    EXPECT_EQ(target.ScanLine(0)[0], kRed);

    // With a transparent colour, the fuchsia pixels leave the target alone.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            target.ScanLine(y)[x] = 0xFF808080;
    // Source and target are both 6 by 6, so pixels map one to one: (0, 0) is the red corner and
    // (3, 3) is fuchsia fill, which lets the grey through.
    item("Keyed")->Slices.Items(0)->Draw(*target.Canvas(), Rect(0, 0, 6, 6));
    EXPECT_EQ(target.ScanLine(0)[0] & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(target.ScanLine(3)[3] & 0xFFFFFF, 0x808080u);

    // Copied into a bitmap: the slice's rectangle and its transparent colour.
    TBitmap copy;
    copy.Assign(item("Keyed")->Slices.Items(0));
    EXPECT_EQ(copy.Width(), 6);
    EXPECT_EQ(copy.Height(), 6);
    // Fuchsia has equal red and blue, so it reads the same as a TColor and as a pixel.
    EXPECT_EQ(copy.TransparentColor(), 0xFF00FFu);
    EXPECT_EQ(copy.ScanLine(5)[5] & 0xFFFFFF, kWhite & 0xFFFFFF);
}

TEST_F(SkinPictures, SizesAreScaledToTheScreenUnlessTheFileSaysNot)
{
    // 120 / 96 gives a factor of 1.25. It is set before SetSkin so that the sizes are read under
    // it.
    SetScreenDotsPerInchForTests(120);
    controls(R"(
  <Item name="Button">
    <Part X="16" Width="40" Scale="true">
      <Margins Left="8" Right="4"/>
      <Padding Left="8" Scale="false"/>
    </Part>
    <Part X="16" Scale="0"/>
    <Slice Id="s" rect="0,0,4,4"><Margins Left="8"/></Slice>
    <Slice Id="t" rect="0,0,4,4"><Margins Left="8" Scale="true"/></Slice>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItem *button = item("Button");
    // 16 * 1.25 = 20, and the width 40 becomes 50.
    EXPECT_EQ(button->Part(0)->Position.X, 20);
    EXPECT_EQ(button->Part(0)->Position.Width, 50);
    // These margins have no Scale of their own but sit in a scaled part: 8 becomes 10 and 4
    // becomes 5.
    EXPECT_EQ(button->Part(0)->Margins.Left, 10);
    EXPECT_EQ(button->Part(0)->Margins.Right, 5);
    // The padding's own Scale="false" wins over the part's "true".
    EXPECT_EQ(button->Part(0)->Padding.Left, 8);
    EXPECT_EQ(button->Part(1)->Position.X, 16);
    // Slice margins stay as written unless they ask for scaling themselves, as the next slice
    // does: 8 becomes 10.
    EXPECT_EQ(button->Slices.Items(0)->Margins.Left, 8);
    EXPECT_EQ(button->Slices.Items(1)->Margins.Left, 10);
}
}
