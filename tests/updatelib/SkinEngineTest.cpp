// The skin engine on skin folders built here: items with their parts, states and slices, which
// of two definitions wins, item look-up, choosing skins, and the order in which everyone is told
// of a reload.

#include "TempFolder.h"

#include "StavixUnits.h"
#include "Win32TestHooks.h"
#include "skin/TFSFileSkinReader.h"
#include "skin/TFSSkinEngine.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItem.h"
#include "skin/TSkinItemPart.h"
#include "skin/TSkinItemSlice.h"
#include "skin/TSkinItemState.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds small skins as XML files in a temporary program folder, loads them through the engine's
// reader and compares the items, parts, states and slices that come out with fixed values. The
// fixture sends the library's program path to that folder, so a skin chosen by its bare name is
// found under prog/Skin. Tests write their files first, then call SetSkin, then look items up with
// FindItem. Later tests cover reload notifications, removal, copying and listing skins. The path
// is a global because ProgramPath takes no argument through which a fixture could hand it over.
std::string g_programPath;
// The returned pointer is good only until g_programPath is assigned again, which SetUp does for
// each test.
const char *ProgramPath() { return g_programPath.c_str(); }

// Right and Bottom are edges, not sizes: a rectangle at 5,6 that is 20 wide and 10 high prints as
// "5,6,25,16".
std::string RectText(const TRect &r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// A program folder with a "Skin" folder beside the program, in the test's own folder.
class SkinFolders : public ::testing::Test
{
protected:
    // The order counts: the path and its hook are set first, then the units are unloaded and
    // loaded again, so their loading already runs with the test's program path.
    void SetUp() override
    {
        m_program = m_tmp.makeFolder("prog");
        m_skins = m_tmp.makeFolder("prog/Skin");
        g_programPath = m_program + "/tessary";
        Win32Hooks().programPath = &ProgramPath;
        StavixUnits::UnloadAll();
        StavixUnits::LoadAll();
        // This engine belongs to the test and is separate from the one the library makes for
        // itself, which SkinEngine() returns.
        m_engine.reset(new TFSSkinEngine);
    }
    // Runs SetUp backwards: the engine goes while the units are still loaded, and the units go
    // while the hooks still stand. The last load leaves the library loaded with default hooks for
    // whichever test runs next.
    void TearDown() override
    {
        m_engine.reset();
        StavixUnits::UnloadAll();
        // Replaces the whole set of hooks with a default one, so a hook that a single test sets is
        // dropped here too.
        Win32Hooks() = Win32TestHooks();
        StavixUnits::LoadAll();
    }

    // Writes a skin file into the skin's folder (made when missing).
    void skinFile(const std::string &skin, const std::string &file, const std::string &body)
    {
        m_tmp.makeFolder("prog/Skin/" + skin);
        // The body is wrapped in the Skin root element, so callers pass just its content. Tests
        // that need a broken or bare file write it with TempFolder::write instead.
        TempFolder::write(m_skins + "/" + skin + "/" + file, "<?xml version=\"1.0\"?>\n<Skin>\n" + body + "</Skin>\n");
    }

    // A missing item is recorded as a failure but the test goes on and gets null, so use this
    // where the item has to exist. Tests that expect an item to be absent call FindItem directly.
    TSkinItem *item(const char *name)
    {
        TSkinItem *found = m_engine->FindItem(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Declared first and so destroyed last: the folder outlives the engine even if the engine were
    // not reset in TearDown.
    TempFolder m_tmp;
    std::string m_program;
    std::string m_skins;
    std::unique_ptr<TFSSkinEngine> m_engine;
};

// One item covers the reading rules for parts and states. The first part has three states, each
// leaving out or spoiling some values to show what is taken from the state before it. The other
// two parts show explicit ids, fallbacks and values left at their defaults.
TEST_F(SkinFolders, PartsTakeRunningIdsAndStatesStartFromThePreviousState)
{
    skinFile("Blue", "Controls.xml", R"(
  <Item name="Button" PartIdStart="3" InheritFrom="Base">
    <Part Name="face" FillMode="tile" TransparentColor="clRed">
      <Font Name="Sans" Size="9" Style="Bold,Underline"/>
      <State Left="5" Top="6" Width="20" Height="10" TransparentMode="Alpha">
        <Margins Left="1" Right="2" Top="3" Bottom="4" Scale="false"/>
        <Font Name="Serif"/>
        <Color>$00FF00</Color>
        <Alignment>2</Alignment>
      </State>
      <State Top="30" Right="0" Width="20" Height="10">
        <Margins Left="7" Scale="false"/>
        <Margins Left="8" Scale="false"/>
      </State>
      <State Left="abc" Right="50" Bottom="60" type="ellipse"/>
    </Part>
    <Part id="7" Stretch="center" RelPos="x" Visible="false">
      <State TransparentColor="$123456"/>
    </Part>
    <Part Enabled="0" KeepingSize="Window" TransparentMode="Mask"/>
    <MapList><Map Id="1" LangId="2" Mapto="3"/><Map Id="x"/></MapList>
  </Item>
)");
    ASSERT_TRUE(m_engine->Reader->SetSkin("Blue"));
    // The file spells the name "Button"; the look-up ignores case.
    TSkinItem *button = item("button");
    ASSERT_EQ(button->PartCount(), 3);
    EXPECT_EQ(button->InheritFrom, "Base");

    // Ids: the item's start, then an explicit 7, then the running id after it.
    TSkinItemPart *face = button->Part(0);
    EXPECT_EQ(face->Id, 3u);
    EXPECT_EQ(button->Part(1)->Id, 7u);
    EXPECT_EQ(button->Part(2)->Id, 8u);

    EXPECT_EQ(face->Name, "face");
    EXPECT_EQ(face->FillMode, 4);
    EXPECT_EQ(face->Font.Name, "Sans") << "the part's own Font, not the state's";
    EXPECT_EQ(face->Font.Style, TSkinFont::fsBold | TSkinFont::fsUnderline);
    // A part without RelPos holds 9, while the second part's RelPos="x", which is no number, gives
    // -1.
    EXPECT_EQ(face->Position.RelPos, 9);
    // The part's TransparentColor is read after its states and wins over the state's mode.
    EXPECT_EQ(face->TransparentColor, 0x0000FFu);
    EXPECT_EQ(face->TransparentMode, 1);

    ASSERT_EQ(face->StateCount(), 3);
    const TSkinItemState *normal = face->State(0);
    EXPECT_EQ(RectText(normal->Rect), "5,6,25,16");
    EXPECT_EQ(normal->Margins.Left, 1);
    EXPECT_EQ(normal->Margins2.Bottom, 4) << "one Margins: the second copies the first";
    EXPECT_EQ(normal->Color, 0x00FF00u);
    EXPECT_EQ(normal->Alignment, 2);
    EXPECT_EQ(normal->Font.Name, "Serif");

    const TSkinItemState *hot = face->State(1);
    // Left 5 comes from the first state and Top is 30, so right is 5 + 20 = 25 and bottom 30 + 10
    // = 40.
    EXPECT_EQ(RectText(hot->Rect), "5,30,25,40") << "left copied; right 0 means width + left";
    // With two Margins elements the first fills Margins and the second Margins2.
    EXPECT_EQ(hot->Margins.Left, 7);
    EXPECT_EQ(hot->Margins2.Left, 8);
    EXPECT_EQ(hot->Font.Name, "Serif") << "the font comes from the previous state";

    const TSkinItemState *pressed = face->State(2);
    EXPECT_EQ(RectText(pressed->Rect), "5,30,50,60") << "a left that does not parse keeps the previous one";
    // This state has no Margins element, so the 7 comes from the state before it.
    EXPECT_EQ(pressed->Margins.Left, 7);
    EXPECT_EQ(pressed->Type, 3);

    TSkinItemPart *second = button->Part(1);
    EXPECT_EQ(second->FillMode, 3) << "Stretch read when FillMode is missing";
    EXPECT_EQ(second->Position.RelPos, -1);
    EXPECT_FALSE(second->Visible);
    EXPECT_EQ(second->TransparentColor, 0x123456u) << "a state's TransparentColor goes to its part";
    EXPECT_EQ(second->TransparentMode, 1);

    TSkinItemPart *third = button->Part(2);
    // "0" turns a flag off just as "false" does for Visible on the second part.
    EXPECT_FALSE(third->Enabled);
    EXPECT_EQ(third->KeepingSize, 2);
    // Mask is the same mode 1 that the other two parts got from being given a transparent colour.
    EXPECT_EQ(third->TransparentMode, 1);
    EXPECT_EQ(third->TransparentColor, 0xFF00FFu) << "untouched";
    EXPECT_EQ(third->FillMode, 0);

    ASSERT_TRUE(button->MapList);
    ASSERT_EQ(button->MapList->Count(), 2);
    EXPECT_EQ(button->MapList->Items[0].Target, 3);
    // A Map whose Id does not parse stays in the list with Id 0; it is not dropped.
    EXPECT_EQ(button->MapList->Items[1].Id, 0);
}

// The first state sets the drawing elements in full and the second gives them empty, zero or not
// at all. Comparing the two shows which values fall back to defaults rather than carrying over
// from the previous state.
TEST_F(SkinFolders, StateDrawingDetails)
{
    skinFile("Blue", "Controls.xml", R"(
  <Item name="Edit">
    <Part>
      <Shape type="RoundRect" width="4" height="5"/>
      <State>
        <Pen Color="clBlue" Style="dot" Width="3"/>
        <Brush Color="$0000FF" Style="cross"/>
        <Shadow X="1" Color="clGray" Color2="clWhite" style="double"/>
        <Frame left="true" bottom="1"/>
        <Animation FrameCount="4" FrameDelay="20" Arrange="Vertical"/>
        <Spaces Left="3" Scale="false"/>
        <Font Style="ITALIC strikeout" Charset="SYMBOL_CHARSET" Color="clRed"/>
      </State>
      <State>
        <Shadow Y="0" X="0"/>
        <Pen/>
        <Font/>
      </State>
    </Part>
    <Part><Shape type="Ellipse" width="4"/></Part>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItemPart *part = item("Edit")->Part(0);
    EXPECT_EQ(part->Shape.Type, 2);
    EXPECT_EQ(part->Shape.Width, 4);
    EXPECT_EQ(part->Shape.Height, 5);
    EXPECT_EQ(item("Edit")->Part(1)->Shape.Width, 0) << "a corner size only for rounded rectangles";

    const TSkinItemState *state = part->State(0);
    EXPECT_EQ(state->Pen.Color, 0xFF0000u);
    EXPECT_EQ(state->Pen.Style, 2);
    EXPECT_EQ(state->Pen.Width, 3);
    EXPECT_EQ(state->Brush.Color, 0x0000FFu);
    EXPECT_EQ(state->Brush.Style, 6);
    EXPECT_TRUE(state->Shadow.Counts());
    EXPECT_EQ(state->Shadow.Style, 2);
    EXPECT_EQ(state->Shadow.Color2, 0xFFFFFFu);
    EXPECT_TRUE(state->Frames.Left);
    EXPECT_FALSE(state->Frames.Top) << "a Frame element draws only the sides it names";
    EXPECT_TRUE(state->Frames.Bottom);
    EXPECT_EQ(state->Animation.FrameCount, 4);
    EXPECT_EQ(state->Animation.FrameDelay, 20);
    EXPECT_FALSE(state->Animation.Horizontal);
    EXPECT_EQ(state->Spaces.Left, 3);
    // Style names are read in any case and may be parted by a space, as here, or by a comma, as in
    // "Bold,Underline" above.
    EXPECT_EQ(state->Font.Style, TSkinFont::fsItalic | TSkinFont::fsStrikeOut);
    EXPECT_TRUE(state->Font.StyleSet);
    EXPECT_EQ(state->Font.Charset, 2);
    EXPECT_EQ(state->Font.Color, 0x0000FFu);

    const TSkinItemState *plain = part->State(1);
    // Both offsets are 0, so the shadow does not count, although the previous state's did with
    // X="1" alone.
    EXPECT_FALSE(plain->Shadow.Counts());
    EXPECT_EQ(plain->Pen.Width, 1);
    EXPECT_EQ(plain->Pen.Color, clNone);
    // The previous state drew only its left and bottom sides, so frames are not inherited between
    // states.
    EXPECT_TRUE(plain->Frames.Top) << "no Frame element: every side";
    // 10 is the default delay; the previous state's 20 is not carried over.
    EXPECT_EQ(plain->Animation.FrameDelay, 10);
    // An empty Font element still counts as read and starts from defaults: the previous state's
    // style and charset are gone. Leaving the element out, as in the test above, keeps the
    // previous font.
    EXPECT_TRUE(plain->Font.IsRead);
    EXPECT_FALSE(plain->Font.StyleSet);
    // 1 is DEFAULT_CHARSET in Windows; the SYMBOL_CHARSET of the first state is 2.
    EXPECT_EQ(plain->Font.Charset, 1);
}

// The rect text holds left, top, width and height, while the slice stores edges: "1,2,3,4" becomes
// right 1 + 3 = 4 and bottom 2 + 4 = 6.
TEST_F(SkinFolders, SliceRectangles)
{
    skinFile("Blue", "Controls.xml", R"(
  <Item name="Frame">
    <Slice Id="full" rect="1,2,3,4"/>
    <Slice Id="three" rect="1,2,3"/>
    <Slice Id="stops" rect="1,-1,3,4"/>
    <Slice Id="spaced" rect="1, 2, 3, 4"/>
    <Slice Id="attrs" Left="10" Top="20" Width="30" Height="40" rect="1,2,3,4" TransparentColor="clFuchsia">
      <Margins Left="4" Right="5" Top="6" Bottom="7"/>
    </Slice>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItem *frame = item("Frame");
    ASSERT_EQ(frame->Slices.Count(), 5);
    // The rows stand in the order of the Slice elements above, since the loop pairs them by index.
    // In "stops" the -1 ends the reading, so just the left is kept. In "attrs" the edges come from
    // the attributes: 10 + 30 = 40 and 20 + 40 = 60.
    struct
    {
        const char *id;
        const char *rect;
        bool empty;
    } cases[] = {
        {"full", "1,2,4,6", false},
        {"three", "1,2,4,0", true},  // the bottom stays 0
        {"stops", "1,0,0,0", true},
        {"spaced", "1,2,4,6", false},
        {"attrs", "10,20,40,60", false},  // rect only fills an empty rectangle
    };
    for (int i = 0; i < 5; ++i) {
        const TSkinItemSlice *slice = frame->Slices.Items(i);
        EXPECT_EQ(slice->Id, cases[i].id);
        EXPECT_EQ(RectText(slice->Rect), cases[i].rect) << cases[i].id;
        EXPECT_EQ(slice->Empty(), cases[i].empty) << cases[i].id;
    }
    const TSkinItemSlice *attrs = frame->Slices.Items(4);
    EXPECT_EQ(attrs->TransparentColor, 0xFF00FFu);
    // A slice without the attribute holds clDefault, unlike a part, whose untouched colour is
    // 0xFF00FF.
    EXPECT_EQ(frame->Slices.Items(0)->TransparentColor, clDefault);
    // Slice margins are not scaled unless asked.
    EXPECT_FALSE(attrs->Margins.Scale);
    EXPECT_EQ(attrs->Margins.Bottom, 7);
}

// Names are compared without regard to case, both within a file and across files, and files are
// read in the order of the name list. "Controls" is on that list from the start, so its Button
// beats the one in Extra.
TEST_F(SkinFolders, TheFirstDefinitionWinsAndFilesWithoutItemsAreDropped)
{
    skinFile("Blue", "Controls.xml", R"(
  <Item name="Button"><Part Name="from controls"/></Item>
  <Item name="BUTTON"><Part Name="second in the same file"/></Item>
  <Item><Part Name="named after the file"/></Item>
)");
    skinFile("Blue", "Extra.xml", R"(
  <Item name="button"><Part Name="from extra"/></Item>
  <Item name="Default"><Part Name="default"/></Item>
)");
    skinFile("Blue", "Empty.xml", "  <Graphic Name=\"x.png\"/>\n");
    EXPECT_TRUE(m_engine->AddFileName("Extra"));
    EXPECT_FALSE(m_engine->AddFileName("extra")) << "no duplicates";
    m_engine->AddFileName("Empty");
    m_engine->AddFileName("Missing");
    m_engine->Reader->SetSkin("Blue");

    // Empty.xml was read but held no item, and Missing has no file; neither leaves an entry.
    ASSERT_EQ(m_engine->Files.Count(), 2);
    EXPECT_EQ(m_engine->Files.Items(0)->FileName, "Controls");
    EXPECT_EQ(m_engine->Files.Items(1)->FileName, "Extra");
    // The three are Button, Controls (the nameless item, called after its file) and Default.
    EXPECT_EQ(m_engine->Items.Count(), 3);
    EXPECT_EQ(item("Button")->Part(0)->Name, "from controls");
    EXPECT_EQ(item("Controls")->Part(0)->Name, "named after the file");
    EXPECT_EQ(m_engine->FindItem()->Part(0)->Name, "default") << "no name means \"Default\"";
}

// A file whose text breaks off keeps the items read up to there; nothing after the break is
// made up.
TEST_F(SkinFolders, AFileThatEndsEarlyKeepsTheItemsReadBeforeTheEnd)
{
    // Item A is complete, but item B and the Skin root are left open; each case adds its own kind
    // of break to this text.
    const std::string head = "<?xml version=\"1.0\"?>\n<Skin>\n  <Item name=\"A\"><Part Name=\"a\"/></Item>\n"
                             "  <Item name=\"B\"><Part Name=\"b\"/>";
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"after an item's last part", head},
        {"inside a start tag", head + "<Item na"},
        {"inside an attribute value", head + "<Part Name=\"c"},
        {"inside a comment", head + "<!-- not fini"},
        {"an end tag that does not match", head + "</Skin>"},
    };
    int round = 0;
    for (const auto &c : cases) {
        // Each case gets a folder of its own, because choosing the same folder again does not
        // reload.
        const std::string skin = "Cut" + std::to_string(round++);
        m_tmp.makeFolder("prog/Skin/" + skin);
        TempFolder::write(m_skins + "/" + skin + "/Controls.xml", c.text);
        m_engine->Reader->SetSkin(skin);
        EXPECT_EQ(m_engine->Files.Count(), 1) << c.name;
        for (const char *name : {"A", "B"}) {
            TSkinItem *found = m_engine->FindItem(name);
            ASSERT_NE(found, nullptr) << c.name << ": item " << name;
            // At least one rather than exactly one: the test leaves open whether a Part cut off
            // inside its attribute counts as a second part of B.
            ASSERT_GE(found->PartCount(), 1) << c.name;
            EXPECT_EQ(found->Part(0)->Name, name[0] == 'A' ? "a" : "b") << c.name;
        }
        // The cut "<Item na" must not turn into a third item.
        EXPECT_EQ(m_engine->Items.Count(), 2) << c.name;
    }
}

TEST_F(SkinFolders, FileNamesWithAndWithoutExtensionsAndFolders)
{
    skinFile("Blue", "Plain", "  <Item name=\"plain\"/>\n");
    skinFile("Blue", "Other.skin", "  <Item name=\"other\"/>\n");
    skinFile("Blue", "Both.xml", "  <Item name=\"with xml\"/>\n");
    skinFile("Blue", "Both", "  <Item name=\"without\"/>\n");
    skinFile("Elsewhere", "Far.xml", "  <Item name=\"far\"/>\n");
    // Drops the default "Controls", so the names added below take the indexes 0 to 3 and Far is
    // the file at 3.
    m_engine->ClearFileNames();
    for (const char *name : {"Plain", "Other.skin", "Both"})
        m_engine->AddFileName(name);
    // A name with a path is opened from that folder instead of the chosen skin's.
    m_engine->AddFileName(m_skins + "/Elsewhere/Far");
    m_engine->Reader->SetSkin("Blue");
    for (const char *name : {"plain", "other", "with xml", "far"})
        item(name);
    EXPECT_EQ(m_engine->FindItem("without"), nullptr) << "Both.xml opened first";
    EXPECT_EQ(m_engine->Files.Items(3)->Folder, m_skins + "/Elsewhere");
}

TEST_F(SkinFolders, ChoosingAMissingSkinStillReloadsToAnEmptyEngine)
{
    skinFile("Blue", "Controls.xml", "  <Item name=\"Button\"/>\n");
    int reloads = 0;
    m_engine->OnChange = [&](TFSSkinEngine *) { ++reloads; };
    EXPECT_TRUE(m_engine->Reader->SetSkin("Blue"));
    EXPECT_EQ(m_engine->Reader->SkinFolder, m_tmp.dosPath("prog/Skin/Blue")) << "in the library's own form";
    ASSERT_NE(m_engine->FindItem("Button"), nullptr);
    EXPECT_TRUE(m_engine->Reader->SetSkin("Blue"));
    // The second call still returned true: the result tells whether the folder is there, not
    // whether a reload took place.
    EXPECT_EQ(reloads, 1) << "the same folder again does not reload";

    // The result is false, yet the reload runs, so the old skin's items do not linger under the
    // new name.
    EXPECT_FALSE(m_engine->Reader->SetSkin("Gone"));
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(m_engine->Reader->SkinName, "Gone");
    EXPECT_EQ(m_engine->Items.Count(), 0);
    EXPECT_EQ(m_engine->FindItem("Button"), nullptr) << "the look-up cache went with the reload";

    // A name with a folder part is the skin's folder itself.
    EXPECT_TRUE(m_engine->Reader->SetSkin(m_skins + "/Blue"));
    // The look-up that found nothing a moment ago is not remembered past the reload either.
    EXPECT_NE(m_engine->FindItem("Button"), nullptr);
}

// The library's own "\" paths name a skin's folder, a skin file and a picture, as "/" paths do.
TEST_F(SkinFolders, BackslashPathsNameFoldersFilesAndPictures)
{
    m_tmp.makeFolder("far.skin");
    m_tmp.makeFolder("pics");
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(QString::fromStdString(m_tmp.file("pics/far.png"))));
    // The picture lies outside the skin's folder, so only its full path can lead to it. The file
    // has no XML declaration, and the reader takes it all the same.
    TempFolder::write(m_tmp.file("far.skin/Controls.xml"), "<Skin><Item name=\"Far\"><Graphic Name=\"" +
                                                                m_tmp.dosPath("pics/far.png") + "\"/><Part/></Item></Skin>");
    m_tmp.makeFolder("more");
    TempFolder::write(m_tmp.file("more/More.xml"), "<Skin><Item name=\"More\"/></Skin>");
    m_engine->AddFileName(m_tmp.dosPath("more/More"));

    EXPECT_TRUE(m_engine->Reader->SetSkin(m_tmp.dosPath("far.skin")));
    EXPECT_EQ(m_engine->Reader->SkinFolder, m_tmp.dosPath("far.skin"));
    ASSERT_NE(item("Far"), nullptr);
    TGraphic *picture = item("Far")->Picture.Bitmap();
    ASSERT_NE(picture, nullptr) << "the picture named by a \\ path";
    EXPECT_EQ(picture->Width(), 6);
    ASSERT_NE(item("More"), nullptr);
    // Controls.xml of the chosen skin comes first and More second, in the order of the name list.
    ASSERT_EQ(m_engine->Files.Count(), 2);
    EXPECT_EQ(m_engine->Files.Items(1)->Folder, m_tmp.dosPath("more"));
}

// One list shared by all the callbacks of a test, so that the order between different kinds of
// notification can be compared, not just the order within one kind.
struct Log
{
    std::vector<std::string> lines;
};

// Adds a line such as "A0+": the listener, the phase, and "+" if the engine finds Button at that
// moment or "-" if not. The self pointer is the one given to AddListener.
void ListenerA(void *self, TFSSkinEngine *engine, int phase)
{
    auto *log = static_cast<Log *>(self);
    // The items of the new skin are in place when listeners hear of it.
    log->lines.push_back("A" + std::to_string(phase) + (engine->FindItem("Button") ? "+" : "-"));
}

void ListenerB(void *self, TFSSkinEngine *, int phase)
{
    static_cast<Log *>(self)->lines.push_back("B" + std::to_string(phase));
}

// The two numbers are those the caller handed to ReloadSkin, passed on unchanged.
void Callback(void *self, TFSSkinEngine *, int a, int b)
{
    static_cast<Log *>(self)->lines.push_back("callback " + std::to_string(a) + " " + std::to_string(b));
}

TEST_F(SkinFolders, ReloadTellsEveryoneInOrder)
{
    skinFile("Blue", "Controls.xml", "  <Item name=\"Button\"/>\n");
    m_engine->Reader->SetSkin("Blue");
    // A bare pointer into the old skin. The OnChange handler below still reads it, but it must not
    // be used once ReloadSkin has returned.
    TSkinItem *before = item("Button");
    Log log;
    m_engine->OnChange = [&](TFSSkinEngine *e) {
        log.lines.push_back("change");
        // The old skin's items are still alive here, though no longer listed.
        EXPECT_EQ(before->Name, "Button");
        EXPECT_EQ(e->Items.IndexOf(before), -1);
    };
    m_engine->OnSkinChanged = [&](TFSSkinEngine *) { log.lines.push_back("skin changed"); };
    m_engine->AddListener(&ListenerA, &log);
    m_engine->AddListener(&ListenerB, &log);
    m_engine->ReloadSkin(true, &Callback, &log, 4, 5);
    // The one-time callback comes first, then the two events, then the listeners in two rounds:
    // all of them with phase 0 in the order they were added, then all again with phase 1.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"callback 4 5", "change", "skin changed", "A0+", "B0", "A1+", "B1"}));

    log.lines.clear();
    // Fetched anew because the reload replaced the items and the OnChange handler, still set,
    // reads this pointer again.
    before = item("Button");
    m_engine->RemoveListener(&ListenerA, &log);
    // With false the old items go and no new ones are read, but the events and the remaining
    // listener are still told.
    m_engine->ReloadSkin(false);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"change", "skin changed", "B0", "B1"}));
    EXPECT_EQ(m_engine->Items.Count(), 0);
}

TEST_F(SkinFolders, FreeingAFileTakesItsItemsOutOfTheEngine)
{
    skinFile("Blue", "Controls.xml", "  <Item name=\"Button\"/>\n  <Item name=\"Edit\"/>\n");
    m_engine->Reader->SetSkin("Blue");
    ASSERT_EQ(m_engine->FindItem("Edit")->Name, "Edit");  // now cached
    TSkinFile *file = m_engine->Files.Items(0);
    // Removing the item from its file also takes it off the engine's list and out of the look-up
    // cache. The look-up before this line matters: without it the cache would have nothing to let
    // go of.
    file->Items.Remove(m_engine->FindItem("Edit"));
    EXPECT_EQ(m_engine->Items.Count(), 1);
    EXPECT_EQ(m_engine->FindItem("Edit"), nullptr) << "the cache let go of the removed item";
    m_engine->Files.Clear();
    EXPECT_EQ(m_engine->Items.Count(), 0);
}

// The copy must own its parts, slices and map list, and their links back must lead to the copy
// rather than to the source.
TEST_F(SkinFolders, CopyingAnItemCopiesItsPartsAndSlices)
{
    skinFile("Blue", "Controls.xml", R"(
  <Item name="Button" PartIdStart="2" InheritFrom="Base">
    <Graphic Name="button.png" Type="png"/>
    <Part Name="face"><State Left="1" Width="5"/><State Top="2"/></Part>
    <Slice Id="s" rect="1,2,3,4"/>
    <MapList><Map Id="9"/></MapList>
  </Item>
)");
    m_engine->Reader->SetSkin("Blue");
    TSkinItem *source = item("Button");
    TSkinItem copy(m_engine.get(), nullptr);
    copy.Assign(*source);
    EXPECT_EQ(copy.InheritFrom, "Base");
    EXPECT_EQ(copy.FirstPartId, 2u);
    EXPECT_EQ(copy.Picture.Name, "button.png");
    ASSERT_EQ(copy.PartCount(), 1);
    EXPECT_NE(copy.Part(0), source->Part(0));
    EXPECT_EQ(copy.Part(0)->Item, &copy);
    ASSERT_EQ(copy.Part(0)->StateCount(), 2);
    // Only left and top are taken from the previous state. This one gives no width or height, so
    // right is 1 + 0 and bottom 2 + 0, not the first state's right edge of 6.
    EXPECT_EQ(RectText(copy.Part(0)->State(1)->Rect), "1,2,1,2");
    ASSERT_EQ(copy.Slices.Count(), 1);
    EXPECT_EQ(copy.Slices.Items(0)->Item, &copy);
    // Id and rectangle match, but the owning item is part of the comparison.
    EXPECT_FALSE(copy.Slices.Items(0)->Equals(source->Slices.Items(0))) << "another item";
    EXPECT_EQ(RectText(copy.Slices.Items(0)->Rect), "1,2,4,6");
    ASSERT_TRUE(copy.MapList);
    EXPECT_NE(copy.MapList.get(), source->MapList.get());
    EXPECT_EQ(copy.MapList->Items[0].Id, 9);
}

// Checks that EnumSkins passes its arguments through untouched; the test gives the same vector as
// user data and as target. The name is stored before the answer is worked out, so "Stop" ends up
// in the list as well.
bool CountSkins(void *userData, const AnsiString &name, const AnsiString &caption, int value, void *target)
{
    auto *names = static_cast<std::vector<std::string> *>(userData);
    EXPECT_EQ(name, caption);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(target, names);
    names->push_back(name);
    return name != "Stop";
}

TEST_F(SkinFolders, EnumSkinsListsTheSkinFolders)
{
    m_tmp.makeFolder("prog/Skin/Blue");
    m_tmp.makeFolder("prog/Skin/Green");
    TempFolder::write(m_skins + "/not-a-skin.txt", "");
    std::vector<std::string> names;
    // The text file beside the two folders is not counted as a skin.
    EXPECT_EQ(m_engine->Reader->EnumSkins(&names, 7, &CountSkins, &names), 2);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Blue", "Green"}));

    m_tmp.makeFolder("prog/Skin/Stop");
    names.clear();
    // The skin that ends the walk reaches the callback but is not counted: if Blue is listed first
    // and Stop second, names holds 2 entries and the result is 1.
    const int counted = m_engine->Reader->EnumSkins(&names, 7, &CountSkins, &names);
    // The walk ends at the first false, wherever the file system lists it.
    EXPECT_EQ(counted, int(names.size()) - 1);
    EXPECT_EQ(names.back(), "Stop");
}

// Uses the library's own engine, without the fixture's folder or hooks. Unloading must leave
// SkinEngine() null, and the load after it also leaves the units loaded for later tests.
TEST(SkinEngineUnit, TheLibraryMakesOneEngineAndFreesIt)
{
    StavixUnits::UnloadAll();
    EXPECT_EQ(SkinEngine(), nullptr);
    StavixUnits::LoadAll();
    ASSERT_NE(SkinEngine(), nullptr);
    EXPECT_EQ(SkinEngine()->Name, "SkinEngine");
    EXPECT_EQ(SkinEngine()->FileNames(), std::vector<AnsiString>{"Controls"});
    EXPECT_EQ(SkinEngine()->Items.Count(), 0) << "no skin is chosen at load";
}
}
