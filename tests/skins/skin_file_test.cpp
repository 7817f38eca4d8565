/*
 * Tests the skin model from a single window's text up to a whole skin with a live window. The
 * first tests parse, rename and filter the text of one window. The next ones write skin files into
 * a sandbox folder and load them, whole or damaged, and compare both the model and the bytes. The
 * last group replaces real windows with fakes that write to a shared log, so that the order of
 * storing, freeing, building and calling hooks can be compared as a list. At most one window is
 * open at a time, and its live text reaches the model only when it is stored.
 */
#include "skins/uKVForms.h"

#include "platform/core/BoundedRead.h"
#include "platform/core/Error.h"
#include "platform/core/TextCodec.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"
#include "support/TextSamples.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Mixes lines that PrepareFormText removes with lookalikes it must keep, such as Onscreen and the
// Visible lines of the nested controls. The accented letter and the euro sign lie outside ASCII
// but each take one byte in Windows-1252, which the encoding tests rely on.
const QString kMainText = QStringLiteral(
    "object MainWindow: TfmForm\r\n"
    "  Left = 192\r\n"
    "  Top = 107\r\n"
    "  BorderIcons = [biSystemMenu, biMinimize, biMaximize]\r\n"
    "  BorderStyle = bsNone\r\n"
    "  Caption = 'Caf\u00e9 \u20ac'\r\n"
    "  ClientHeight = 453\r\n"
    "  ClientWidth = 688\r\n"
    "  Color = clBtnFace\r\n"
    "  Font.Name = 'MS Sans Serif'\r\n"
    "  Font.Style = []\r\n"
    "  FormStyle = fsMDIChild\r\n"
    "  OldCreateOrder = False\r\n"
    "  Position = poDefault\r\n"
    "  Visible = True\r\n"
    "  OnActivate = FormActivate\r\n"
    "  OnMouseDown = FormMouseDown\r\n"
    "  OnMouseMove = FormMouseMove\r\n"
    "  Sizeable = False\r\n"
    "  NoFrame = True\r\n"
    "  ShowButtons = True\r\n"
    "  PixelsPerInch = 96\r\n"
    "  TextHeight = 13\r\n"
    "  object MyButton1: TMyButton\r\n"
    "    Tag = 3\r\n"
    "    Caption = 'Close'\r\n"
    "    Visible = False\r\n"
    "    OnMouseDown = FormMouseDown\r\n"
    "  end\r\n"
    "  object KVPreview1: TKVPreview\r\n"
    "    Tag = 3\r\n"
    "    Onscreen = True\r\n"
    "    Visible = True\r\n"
    "    OnClick = KVPreview1Click\r\n"
    "  end\r\n"
    "end\r\n");

// The label's caption repeats the start of the window's first line, so a rename that searched the
// whole text would be caught.
const QString kSubText = QStringLiteral(
    "object SubWindow1: TfmForm\r\n"
    "  Caption = 'SubWindow1'\r\n"
    "  object Label1: TLabel\r\n"
    "    Caption = 'object SubWindow1'\r\n"
    "  end\r\n"
    "end\r\n");

QByteArray crlf(const char *text)
{
    // The input must have bare LF line ends; a CR LF passed in would become CR CR LF.
    return QByteArray(text).replace("\n", "\r\n");
}

// A skin file of two windows as the designer writes it.
const QByteArray kTwoWindows = crlf("2\n"
                                    "3\n"
                                    "object MainWindow: TfmForm\n"
                                    "  Caption = 'Main'\n"
                                    "end\n"
                                    "11\n"
                                    "2\n"
                                    "btnWeb\n"
                                    "0\n"
                                    "http://example.org/\n"
                                    "\n"
                                    "\n"
                                    "btnNext\n"
                                    "1\n"
                                    "Options\n"
                                    "\n"
                                    "\n"
                                    "1\n"
                                    "Dummy\n"
                                    "2\n"
                                    "object Options: TfmForm\n"
                                    "end\n"
                                    "1\n"
                                    "0\n"
                                    "1\n"
                                    "Dummy\n");

QStringList names(const TKVForms &skin)
{
    QStringList out;
    for (int i = 0; i < skin.GetCount(); ++i)
        out << skin.GetForm(i).Name;
    return out;
}

QString nameOf(const QString &text)
{
    // Without a CR indexOf gives -1, and left(-1) returns the whole string, so a text of a single
    // line works too.
    return TKVForm::NameFromLine(text.left(text.indexOf(u'\r')));
}

// A live window that is just its name and its component text; it writes what it does
// into a shared log.
class FakeWindow : public TLiveWindow {
public:
    // The log is borrowed and written to until the destructor has run, so it must outlive the
    // window.
    FakeWindow(QString text, QStringList *log) : text(std::move(text)), log(log) {}
    // The name is taken from the text as it is at that moment, so a test that replaces the text
    // with another name would see that name here.
    ~FakeWindow() override { *log << "free " + Name(); }
    QString Name() const override { return nameOf(text); }
    QString ComponentText() const override
    {
        // Stands for a live window that cannot be streamed; the error comes out of the store,
        // after OnBeforeStore has been called.
        if (failStore)
            throw kv::Error("cannot stream");
        return text;
    }
    // Tests assign to this directly to imitate an edit in the open window.
    QString text;
    bool failStore = false;
    QStringList *log;
};

// Sets up a skin of two windows whose hooks log what they are called for. MainWindow, at index 0,
// has one action and SubWindow1, at index 1, has none. Tests clear the log before the step they
// look at, and may replace a hook to make it fail.
class SkinModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        skin.ProjectFile = "/work/project.kvc";
        skin.BuildWindow = [this](const QString &text) -> std::unique_ptr<TLiveWindow> {
            // Fails before anything is logged, so a failed build leaves no trace in the log.
            if (text.contains("TUnknown"))
                throw kv::Error("class TUnknown not found");
            log << "build " + nameOf(text);
            return std::make_unique<FakeWindow>(text, &log);
        };
        skin.OnNewWindow = [this](const QString &name) -> std::unique_ptr<TLiveWindow> {
            log << "new " + name;
            return std::make_unique<FakeWindow>(
                "object " + name + ": TfmForm\r\n  ShowButtons = True\r\nend\r\n", &log);
        };
        skin.OnWindowBuilt = [this](TLiveWindow &w, TKVForm &form) {
            log << "built " + w.Name();
            // The address is kept, not a copy, so a test can tell that the hook was given the
            // form's own list.
            builtActions = &form.Actions;
            builtProject = form.ProjectFile;
        };
        skin.OnBeforeStore = [this](TLiveWindow &w) { log << "before " + w.Name(); };
        skin.OnAfterSave = [this](TLiveWindow &w) { log << "after " + w.Name(); };
        skin.AddForm(kMainText, "1\r\nbtnWeb\r\n0\r\nhttp://example.org/\r\n\r\n\r\n");
        skin.AddForm(kSubText, "");
    }
    // Needs an open window: neither pointer is checked. The cast holds because both hooks that
    // make windows here return a FakeWindow.
    FakeWindow &open() { return static_cast<FakeWindow &>(*skin.Current->Window); }

    kvtest::Sandbox box;
    QStringList log; // outlives the skin, whose open window writes into it when freed
    TActionList *builtActions = nullptr;
    QString builtProject;
    TKVForms skin;
};

} // namespace

TEST(SkinForm, NameComesFromTheFirstLine)
{
    // The name runs from the blank after the first word to the colon and is not trimmed, so
    // "object X : TfmForm" gives "X " with its blank. A line without a colon, or with no blank
    // before it, gives an empty name and no error.
    const struct {
        QString line;
        QString name;
    } cases[] = {
        {"object MainWindow: TfmForm", "MainWindow"},
        {"object Options:TfmForm", "Options"},
        {"object X : TfmForm", "X "},
        {"object MainWindow", ""},
        {"obj:ect", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        TKVForm form;
        form.SetText(c.line + "\r\n  Left = 1\r\nend");
        EXPECT_EQ(form.Name, c.name) << c.line.toStdString();
        // An empty first line still counts as a line, and a last line without a line end is not
        // lost.
        EXPECT_EQ(form.Text.size(), 3);
    }
}

TEST(SkinForm, RenameChangesOnlyTheNameField)
{
    // Replacing the first match of the old name would go wrong here: for "object t: TfmForm" it
    // would give "objecSettings t: TfmForm". The name has to be replaced by its place in the line.
    const struct {
        QString first;
        QString newName;
        QString expected;
    } cases[] = {
        {"object SubWindow1: TfmForm", "Options", "object Options: TfmForm"},
        // the old name also inside "object" or the class name
        {"object t: TfmForm", "Settings", "object Settings: TfmForm"},
        {"object ob: TfmForm", "Main2", "object Main2: TfmForm"},
        {"object Form: TForm", "Options", "object Options: TForm"},
        {"object Win: TWinWin", "Other", "object Other: TWinWin"},
    };
    for (const auto &c : cases) {
        TKVForm form;
        form.SetText(c.first + "\r\n  Caption = 'SubWindow1'\r\nend\r\n");
        form.Rename(c.newName);
        EXPECT_EQ(form.Text, (QStringList{c.expected, "  Caption = 'SubWindow1'", "end"}))
            << c.first.toStdString();
        EXPECT_EQ(form.Name, c.newName);
    }
    TKVForm form;
    form.SetText("object A: TfmForm\r\nend");
    // A line break in the name would split the first line in two. The name is refused before Text
    // is touched, as the next check shows.
    EXPECT_THROW(form.Rename("B\r\nC"), kv::Error);
    EXPECT_EQ(form.Text.first(), "object A: TfmForm");
}

TEST(SkinForm, RenamedWindowIsFoundUnderItsNewName)
{
    TKVForms skin;
    skin.AddForm(kMainText, "");
    skin.AddForm(kSubText, "");
    // FindForm returns the form itself, so the rename acts on the skin, and later lookups must go
    // by the current name.
    skin.FindForm("SubWindow1").Rename("Options");
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "Options"}));
    EXPECT_EQ(skin.FindForm("options").Text.first(), "object Options: TfmForm");
    EXPECT_EQ(skin.IndexOfForm("SubWindow1"), -1);
    // The label's caption that repeats the old name is untouched.
    EXPECT_EQ(skin.FindForm("Options").Text.at(3), "    Caption = 'object SubWindow1'");
}

TEST(SkinForm, PrepareFormTextForTheRuntime)
{
    TKVForm form;
    form.SetText(kMainText);
    // The first line gets the runtime's class, and the border, form style and event lines go, the
    // events of nested controls too. The window's own Visible line is the first in the text and is
    // the one removed; the button's "Visible = False" comes later and stays.
    EXPECT_EQ(form.PrepareFormText(),
              QStringLiteral("object MainWindow: TfmKVConfigWindow\r\n"
                             "  Left = 192\r\n"
                             "  Top = 107\r\n"
                             "  Caption = 'Caf\u00e9 \u20ac'\r\n"
                             "  ClientHeight = 453\r\n"
                             "  ClientWidth = 688\r\n"
                             "  Color = clBtnFace\r\n"
                             "  Font.Name = 'MS Sans Serif'\r\n"
                             "  Font.Style = []\r\n"
                             "  OldCreateOrder = False\r\n"
                             "  Position = poDefault\r\n"
                             "  Sizeable = False\r\n"
                             "  NoFrame = True\r\n"
                             "  ShowButtons = True\r\n"
                             "  PixelsPerInch = 96\r\n"
                             "  TextHeight = 13\r\n"
                             "  object MyButton1: TMyButton\r\n"
                             "    Tag = 3\r\n"
                             "    Caption = 'Close'\r\n"
                             "    Visible = False\r\n"
                             "  end\r\n"
                             "  object KVPreview1: TKVPreview\r\n"
                             "    Tag = 3\r\n"
                             "    Onscreen = True\r\n"
                             "    Visible = True\r\n"
                             "  end\r\n"
                             "end\r\n"));
    // The window's own text is untouched.
    EXPECT_EQ(form.Text.first(), "object MainWindow: TfmForm");
}

// The event test minds letter case, so "ONACTIVATE" and "onActivate" stay, while FormStyle,
// BorderIcons, BorderStyle and Visible are matched in any case. The event test also takes lines
// with no value, such as a bare "On", and looks past leading blanks and tabs. BorderWidth stays,
// so the word Border alone is not enough to drop a line.
TEST(SkinForm, PrepareFormTextFilterLines)
{
    // One property line after the first line; is it kept?
    const struct {
        QString line;
        bool kept;
    } cases[] = {
        {"  OnActivate = FormActivate", false},
        {"\tOnMouseDown = FormMouseDown \t", false},
        {"  On_Click = X", false},
        {"  On2 = X", false},
        {"  On", false},
        {"  Onscreen = True", true},
        {"  ONACTIVATE = FormActivate", true}, // not "On" in that letter case
        {"  onActivate = FormActivate", true},
        {"  FormStyle = fsMDIChild", false},
        {"  formstyle = fsNormal", false},
        {"  BORDERICONS = [biMinimize, biMaximize]", false},
        {"  BorderIcons = []", false},
        {"  borderStyle = bsNone", false},
        {"  BorderWidth = 2", true},
        {"  Visible = True", false},
        {"  VISIBLE = False", false},
        {"  VisibleButtons = True", false}, // begins with VISIBLE: the first such line goes
        {"  Caption = 'Visible = True'", true},
        {"  Left = 10", true},
    };
    for (const auto &c : cases) {
        TKVForm form;
        form.SetText("object W: TfmForm\r\n" + c.line + "\r\nend");
        // A kept line must come back exactly, with its indent. The result ends with CR LF although
        // the input did not.
        const QString expected = "object W: TfmKVConfigWindow\r\n"
                                 + (c.kept ? c.line + "\r\n" : QString()) + "end\r\n";
        EXPECT_EQ(form.PrepareFormText(), expected) << c.line.toStdString();
    }

    // Only the first Visible line goes; removals do not skip the line that moves up.
    TKVForm form;
    // OnClick, OnDblClick and FormStyle stand next to each other on purpose. When OnClick is
    // removed, OnDblClick moves into its place, and a loop that stepped on regardless would miss
    // it.
    form.SetText("object W: TfmForm\r\n  Visible = True\r\n  visible = False\r\n"
                 "  OnClick = A\r\n  OnDblClick = B\r\n  FormStyle = fsNormal\r\n"
                 "  Visible = True\r\nend");
    EXPECT_EQ(form.PrepareFormText(),
              "object W: TfmKVConfigWindow\r\n  visible = False\r\n  Visible = True\r\nend\r\n");

    // A form without text has no first line to give the new class to, so this is an error and not
    // an empty result.
    TKVForm empty;
    EXPECT_THROW(empty.PrepareFormText(), kv::Error);
}

TEST(SkinFile, ReadsTheDesignersFile)
{
    // The file is a window count and then three blocks for each window, each led by its number of
    // lines: the component text, the actions, and a last block. For MainWindow these are 3 lines
    // of text, 11 lines of actions (the count and 2 * 5 fields) and the single line "Dummy".
    kvtest::Sandbox box;
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        const QString path =
            box.writeFile("skin.kui", QByteArray(kTwoWindows).replace("\r\n", eol));
        TKVForms skin;
        skin.AddForm(kSubText, ""); // replaced by the load
        skin.LoadFromFile(path);
        ASSERT_EQ(names(skin), (QStringList{"MainWindow", "Options"})) << eol.toHex().data();
        const TKVForm &main = skin.GetForm(0);
        EXPECT_EQ(main.Text, (QStringList{"object MainWindow: TfmForm", "  Caption = 'Main'",
                                          "end"}));
        ASSERT_EQ(main.Actions.Count(), 2);
        EXPECT_EQ(main.Actions.GetName(1), "btnNext");
        EXPECT_EQ(main.Actions.GetItem(1).Kind, akShowWindow);
        EXPECT_EQ(main.Actions.GetItem(1).Param1, "Options");
        // Empty parameters come back as a single blank.
        EXPECT_EQ(main.Actions.GetItem(1).Param2, " ");
        EXPECT_EQ(main.Actions.GetItem(0).Param3, " ");
        EXPECT_EQ(skin.GetForm(1).Actions.Count(), 0);
        // The addresses are compared, so this also shows that a lookup gives the stored form and
        // not a copy.
        EXPECT_EQ(&skin.FindForm("MAINWINDOW"), &main);
        EXPECT_EQ(&skin.FindForm("options"), &skin.GetForm(1));
    }
}

TEST(SkinFile, WritesWhatItReads)
{
    kvtest::Sandbox box;
    const QString path = box.writeFile("skin.kui", kTwoWindows);
    TKVForms skin;
    skin.LoadFromFile(path);
    const QString out = box.path("out.kui");
    skin.SaveToFile(out);
    // Only the empty parameters differ: they are single blanks now, and stay so.
    QByteArray expected = kTwoWindows;
    // The second pattern matches only the action parameter: in the window's first line "Options"
    // is followed by a colon, not by a line end.
    expected.replace("http://example.org/\r\n\r\n\r\n", "http://example.org/\r\n \r\n \r\n")
        .replace("Options\r\n\r\n\r\n", "Options\r\n \r\n \r\n");
    EXPECT_EQ(kvtest::Sandbox::readFile(out), expected);

    // A second round must give the same bytes; a blank added on each load would make the file grow
    // every time.
    TKVForms again;
    again.LoadFromFile(out);
    again.SaveToFile(out);
    EXPECT_EQ(kvtest::Sandbox::readFile(out), expected);
}

TEST(SkinFile, AFailedWriteKeepsTheOldFile)
{
    kvtest::Sandbox box;
    const QString path = box.writeFile("skin.kui", kTwoWindows);
    TKVForms skin;
    skin.LoadFromFile(path);
    // The target is the very file the skin was read from, so what is at stake is the user's
    // existing skin.
    kvtest::expectSaveFailsKeepingTheFile(path, [&] { skin.SaveToFile(path); });
}

TEST(SkinFile, EightBitTextRoundTrip)
{
    kvtest::Sandbox box;
    TKVForms skin;
    skin.AddForm(kMainText, "");
    skin.GetForm(0).Actions.SetAction("btn\u00e9", akOpenURL, "http://ex.org/\u20ac");
    const QString path = box.path("skin.kui");
    skin.SaveToFile(path);
    const QByteArray bytes = kvtest::Sandbox::readFile(path);
    // Each character here takes one Windows-1252 byte: E9 for the accented letter and 80 for the
    // euro sign. When editing the literal, mind that a hex escape swallows every hex digit after
    // it; here the blank and the quote end it.
    EXPECT_TRUE(bytes.contains("Caption = 'Caf\xe9 \x80'\r\n"));
    EXPECT_TRUE(bytes.contains("btn\xe9\r\n0\r\nhttp://ex.org/\x80\r\n"));
    TKVForms back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetForm(0).Text, skin.GetForm(0).Text);
    EXPECT_NE(back.GetForm(0).Actions.FindAction("BTN\u00c9"), nullptr); // case-blind beyond ASCII too
    EXPECT_EQ(back.GetForm(0).Actions.GetItem(0).Param1, "http://ex.org/\u20ac");
}

TEST(SkinFile, ActionTextBeyondWindows1252RoundTrip)
{
    kvtest::Sandbox box;
    const QString path = box.path("skin.kui");
    for (const kvtest::TextSample &t : kvtest::textSamples()) {
        SCOPED_TRACE(t.name);
        TKVForms skin;
        skin.AddForm(kMainText, "");
        skin.GetForm(0).Actions.SetAction("btnWeb", akOpenURL, t.text);
        skin.GetForm(0).Actions.SetAction("btnShow", akShowWindow, "Options");
        skin.SaveToFile(path);

        // The file takes one encoding: UTF-8 as soon as one text needs it.
        const QByteArray bytes = kvtest::Sandbox::readFile(path);
        // The neighbouring lines are part of the pattern, so the sample must fill exactly one
        // line, with the two empty parameters after it.
        EXPECT_TRUE(bytes.contains("\r\nbtnWeb\r\n0\r\n" + t.bytes + "\r\n\r\n\r\nbtnShow\r\n"));
        const bool utf8 = !kv::fitsAnsi(t.text);
        // The caption would fit Windows-1252 by itself. It is checked because it has to follow the
        // encoding that the action's text forces: the accented letter is then C3 A9 instead of E9,
        // and the euro sign E2 82 AC instead of 80.
        EXPECT_TRUE(bytes.contains(utf8 ? "Caption = 'Caf\xc3\xa9 \xe2\x82\xac'\r\n" : "Caption = 'Caf\xe9 \x80'\r\n"));

        TKVForms back;
        // The load is not told the encoding, so it has to work it out from the bytes for each
        // sample.
        back.LoadFromFile(path);
        EXPECT_EQ(back.GetForm(0).Text, skin.GetForm(0).Text);
        ASSERT_NE(back.GetForm(0).Actions.FindAction("btnWeb"), nullptr);
        EXPECT_EQ(back.GetForm(0).Actions.FindAction("btnWeb")->Param1, t.text);
        EXPECT_EQ(back.GetForm(0).Actions.FindAction("btnShow")->Param1, "Options");
    }
}

TEST(SkinFile, BlocksAndCountsThatReadTheSame)
{
    kvtest::Sandbox box;
    const QString oneWindow = "object Only: TfmForm\r\nend\r\n";
    // The last block is skipped by its line count, whatever it holds, and may even be missing its
    // lines at the end of the file. A window count of zero or less means no windows, and what
    // follows is not looked at. An action block of no lines reads the same as one line holding 0.
    const struct {
        const char *what;
        QByteArray file;
        int windows;
    } cases[] = {
        {"no action, one-line block", crlf("1\n2\nobject Only: TfmForm\nend\n1\n0\n1\nDummy\n"), 1},
        {"empty action block", crlf("1\n2\nobject Only: TfmForm\nend\n0\n1\nDummy\n"), 1},
        {"empty K block", crlf("1\n2\nobject Only: TfmForm\nend\n1\n0\n0\n"), 1},
        {"K block of anything", crlf("1\n2\nobject Only: TfmForm\nend\n1\n0\n3\n7\n\nend\n"), 1},
        {"K block cut short at the end", crlf("1\n2\nobject Only: TfmForm\nend\n1\n0\n1\n"), 1},
        {"no final line end", "1\r\n2\r\nobject Only: TfmForm\r\nend\r\n1\r\n0\r\n1\r\nDummy", 1},
        {"N = 0", "0\r\n", 0},
        {"N = 0 and junk after", "0\r\nwhatever\r\n", 0},
        {"N negative", "-3\r\n", 0},
    };
    for (const auto &c : cases) {
        TKVForms skin;
        skin.LoadFromFile(box.writeFile("skin.kui", c.file));
        ASSERT_EQ(skin.GetCount(), c.windows) << c.what;
        if (c.windows == 1) {
            EXPECT_EQ(skin.GetForm(0).Name, "Only") << c.what;
            // join puts line ends only between the lines, so the last one is added by hand.
            EXPECT_EQ(skin.GetForm(0).Text.join("\r\n") + "\r\n", oneWindow) << c.what;
            EXPECT_EQ(skin.GetForm(0).Actions.Count(), 0) << c.what;
        }
    }

    // A window without actions is written with the block "0".
    TKVForms skin;
    skin.AddForm(oneWindow, "");
    const QString out = box.path("out.kui");
    skin.SaveToFile(out);
    EXPECT_EQ(kvtest::Sandbox::readFile(out),
              crlf("1\n2\nobject Only: TfmForm\nend\n1\n0\n1\nDummy\n"));
    // A skin without windows is a valid file of just its count.
    TKVForms empty;
    empty.SaveToFile(out);
    EXPECT_EQ(kvtest::Sandbox::readFile(out), "0\r\n");
}

TEST(SkinFile, DamagedFilesKeepTheWindowsReadBefore)
{
    kvtest::Sandbox box;
    // One complete window without the leading window count, which each case puts in front itself.
    const QByteArray first = crlf("2\nobject First: TfmForm\nend\n1\n0\n1\nDummy\n");
    // A damaged window is never added in part, so the first one alone is kept. In "action text cut
    // short inside" the block has 3 lines, the count, "btn" and 0, where one action needs 6; the
    // lines of the next block must not be borrowed for the missing parameters. "K count not a
    // number" has "Dummy" where the last block's line count belongs.
    const struct {
        const char *what;
        QByteArray file;
        int kept;
    } cases[] = {
        {"empty file", "", 0},
        {"window count not a number", "two\r\n", 0},
        {"window count far beyond the lines", "2000000000\r\n" + first, 1},
        {"short file: ends after the first window", "2\r\n" + first, 1},
        {"line count not a number", "2\r\n" + first + "x\r\n", 1},
        {"line count beyond the lines", "2\r\n" + first + "2000000000\r\nobject A: TfmForm\r\n", 1},
        {"negative line count", "2\r\n" + first + "-1\r\n0\r\n0\r\n", 1},
        {"action count beyond the lines",
         "2\r\n" + first + crlf("1\nobject A: TfmForm\n9\n1\nbtn\n"), 1},
        {"action text cut short inside",
         "2\r\n" + first + crlf("1\nobject A: TfmForm\n3\n1\nbtn\n0\n1\nDummy\n"), 1},
        {"action kind above 255",
         "2\r\n" + first + crlf("1\nobject A: TfmForm\n6\n1\nbtn\n300\n\n\n\n1\nDummy\n"), 1},
        {"K count not a number",
         "2\r\n" + first + crlf("1\nobject A: TfmForm\n1\n0\nDummy\n"), 1},
        {"first window cut short", crlf("1\n5\nobject First: TfmForm\nend\n"), 0},
    };
    for (const auto &c : cases) {
        TKVForms skin;
        // This window must be gone even when the load fails; in the cases that keep nothing the
        // skin ends up empty.
        skin.AddForm(kSubText, "");
        try {
            skin.LoadFromFile(box.writeFile("skin.kui", c.file));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains("damaged")) << c.what << ": " << e.what();
        }
        ASSERT_EQ(skin.GetCount(), c.kept) << c.what;
        if (c.kept > 0) {
            EXPECT_EQ(skin.GetForm(0).Name, "First") << c.what;
        }
    }

    TKVForms skin;
    skin.AddForm(kSubText, "");
    // A missing file empties the skin as well, so a caller cannot count on the old windows after a
    // failed load.
    EXPECT_THROW(skin.LoadFromFile(box.path("missing.kui")), kv::Error);
    EXPECT_EQ(skin.GetCount(), 0);
}

// A skin file is read whole, so its size is bound: a file larger than any skin
// (here a sparse one whose counts would all fit it) is refused before it is read.
TEST(SkinFile, FilesLargerThanAnySkinAreRefusedBeforeTheyAreRead)
{
    kvtest::Sandbox box;
    const QString path = box.path("huge.kui");
    const qint64 peakBefore = kvtest::peakMemory();
    // The first size is one byte over the limit. The second, 2147483648, is one more than a signed
    // 32-bit number can hold, so a size cut down to int would turn negative and pass as small.
    for (const qint64 size : {kv::kMaxTextFileBytes + 1, qint64(1) << 31}) {
        if (!kvtest::writeSparseFile(path, crlf("1\n2000000000\nobject First: TfmForm\n"), size))
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << size << " bytes";
        TKVForms skin;
        skin.AddForm(kSubText, "");
        try {
            skin.LoadFromFile(path);
            ADD_FAILURE() << size << ": no error";
        } catch (const kv::Error &e) {
            // The message has to give both the path and the limit.
            EXPECT_TRUE(e.message().contains(path)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::number(kv::kMaxTextFileBytes))) << e.what();
        }
        EXPECT_EQ(skin.GetCount(), 0);
    }
    // 100 << 20 is 104857600 bytes, far below the 2 GiB that reading the larger file whole would
    // take.
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(100) << 20);
}

TEST(SkinFile, TextLinesHoldingLineBreaksStayCounted)
{
    kvtest::Sandbox box;
    TKVForms skin;
    skin.AddForm("object A: TfmForm\r\nend", "");
    skin.AddForm("object B: TfmForm\r\nend", "");
    // Text now has 3 entries but gives 4 lines in the file. If 3 were written as the line count,
    // "end" would be read as the size of the action block and the load would fail.
    skin.GetForm(0).Text.insert(1, "  Left = 1\r\n  Top = 2");
    const QString path = box.path("skin.kui");
    skin.SaveToFile(path);
    TKVForms back;
    back.LoadFromFile(path);
    EXPECT_EQ(names(back), (QStringList{"A", "B"}));
    EXPECT_EQ(back.GetForm(0).Text, (QStringList{"object A: TfmForm", "  Left = 1", "  Top = 2", "end"}));
}

TEST(SkinFile, LookupsOutsideTheSkinFail)
{
    TKVForms skin;
    skin.AddForm(kMainText, "");
    // AddForm accepts a name that differs only in letter case, so duplicates can occur and lookups
    // need a rule for them.
    skin.AddForm("object mainwindow: TfmForm\r\nend", "");
    EXPECT_EQ(&skin.FindForm("MAINWINDOW"), &skin.GetForm(0)); // the first of the same name
    EXPECT_THROW(skin.FindForm("Options"), kv::Error);
    EXPECT_THROW(skin.GetForm(2), kv::Error);
    EXPECT_THROW(skin.GetForm(-1), kv::Error);
    // IndexOfForm answers -1 for an unknown name where FindForm throws, so it is the one to use
    // for a mere test.
    EXPECT_EQ(skin.IndexOfForm("Options"), -1);
}

TEST_F(SkinModel, SaveWithNoWindowOpenCallsNoHook)
{
    const QString path = box.path("skin.kui");
    skin.SaveToFile(path);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    TKVForms back;
    back.LoadFromFile(path);
    EXPECT_EQ(names(back), (QStringList{"MainWindow", "SubWindow1"}));
    EXPECT_EQ(back.GetForm(0).Text, skin.GetForm(0).Text);
    // The form added from text had empty parameters; the blanks appear once it has been through
    // the file.
    EXPECT_EQ(back.GetForm(0).Actions.SaveToText(),
              "1\r\nbtnWeb\r\n0\r\nhttp://example.org/\r\n \r\n \r\n");
}

TEST_F(SkinModel, OpenCloseStoresTheLiveState)
{
    TLiveWindow *w = skin.OpenWindow("subwindow1");
    ASSERT_NE(w, nullptr);
    TKVForm &sub = skin.FindForm("SubWindow1");
    EXPECT_EQ(skin.Current, &sub);
    EXPECT_EQ(sub.Window.get(), w);
    EXPECT_EQ(builtActions, &sub.Actions); // the very list, not a copy
    EXPECT_EQ(builtProject, "/work/project.kvc");
    // OnWindowBuilt runs after the build, when the window exists and its form can be handed over
    // with it.
    EXPECT_EQ(log, (QStringList{"build SubWindow1", "built SubWindow1"}));
    log.clear();

    open().text = "object SubWindow1: TfmForm\r\n  Caption = 'Edited'\r\nend\r\n";
    // The text is fetched between "before" and "free", while the window still lives. OnAfterSave
    // is not called on closing, since the window is about to go and has nothing to restore.
    skin.OpenWindow("MainWindow"); // closes SubWindow1 first
    EXPECT_EQ(log, (QStringList{"before SubWindow1", "free SubWindow1", "build MainWindow",
                                "built MainWindow"}));
    EXPECT_EQ(sub.Text, (QStringList{"object SubWindow1: TfmForm", "  Caption = 'Edited'", "end"}));
    EXPECT_EQ(sub.Window, nullptr);
    log.clear();

    skin.CloseWindow();
    EXPECT_EQ(log, (QStringList{"before MainWindow", "free MainWindow"}));
    EXPECT_EQ(skin.Current, nullptr);
    log.clear();
    skin.CloseWindow(); // nothing open: nothing happens
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(SkinModel, SaveStoresTheOpenWindowAndLeavesItOpen)
{
    skin.OpenWindow("MainWindow");
    open().text = "object MainWindow: TfmForm\r\n  Caption = 'Live'\r\nend\r\n";
    log.clear();
    const QString path = box.path("skin.kui");
    skin.SaveToFile(path);
    // Saving calls both hooks around the store and frees nothing, so OnAfterSave can undo in the
    // live window what OnBeforeStore changed.
    EXPECT_EQ(log, (QStringList{"before MainWindow", "after MainWindow"}));
    EXPECT_NE(skin.Current, nullptr);
    EXPECT_NE(skin.Current->Window, nullptr);
    TKVForms back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetForm(0).Text.at(1), "  Caption = 'Live'");
}

TEST_F(SkinModel, NewAndDeleteWindows)
{
    skin.OpenWindow("MainWindow");
    log.clear();
    // The open window is stored and closed first. The new one is only made to get its text: it is
    // freed again, and no window is open afterwards.
    skin.NewWindow("Options");
    EXPECT_EQ(log, (QStringList{"before MainWindow", "free MainWindow", "new Options",
                                "free Options"}));
    EXPECT_EQ(skin.Current, nullptr);
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "SubWindow1", "Options"}));
    const TKVForm &options = skin.GetForm(2);
    EXPECT_EQ(options.Text, (QStringList{"object Options: TfmForm", "  ShowButtons = True", "end"}));
    EXPECT_EQ(options.Window, nullptr);
    EXPECT_EQ(options.Actions.Count(), 0);

    skin.OpenWindow("SubWindow1");
    log.clear();
    // Deleting closes the open window the normal way, store included, before the form is removed.
    skin.DeleteWindow("SUBWINDOW1");
    EXPECT_EQ(log, (QStringList{"before SubWindow1", "free SubWindow1"}));
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "Options"}));
    EXPECT_EQ(skin.Current, nullptr);

    // An unknown name fails and removes nothing, but the open window was closed.
    skin.OpenWindow("Options");
    EXPECT_THROW(skin.DeleteWindow("Nothing"), kv::Error);
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "Options"}));
    EXPECT_EQ(skin.Current, nullptr);

    // Without the hook there is nothing to make a window from; the call fails and adds no form.
    skin.OnNewWindow = nullptr;
    EXPECT_THROW(skin.NewWindow("Third"), kv::Error);
    EXPECT_EQ(skin.GetCount(), 2);
}

TEST_F(SkinModel, ANewWindowOpenedAtOnceKeepsTheWindowThatMadeItsText)
{
    skin.OpenWindow("MainWindow");
    log.clear();
    // Unlike NewWindow this keeps the window that was just made, so the log has neither a "free"
    // nor a "build" for Options.
    TLiveWindow *live = skin.OpenNewWindow("Options");
    // Nothing is built again: the new window is the open one, wired as after a build.
    EXPECT_EQ(log, (QStringList{"before MainWindow", "free MainWindow", "new Options", "built Options"}));
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "SubWindow1", "Options"}));
    TKVForm &options = skin.FindForm("Options");
    EXPECT_EQ(skin.Current, &options);
    EXPECT_EQ(options.Window.get(), live);
    // The text is stored at once, although the window stays open, so the form is complete even
    // before the first close.
    EXPECT_EQ(options.Text, (QStringList{"object Options: TfmForm", "  ShowButtons = True", "end"}));
    EXPECT_EQ(options.ProjectFile, "/work/project.kvc");
    EXPECT_EQ(builtActions, &options.Actions);
    EXPECT_EQ(builtProject, "/work/project.kvc");

    // A hook that fails: the window stays in the skin, none is open.
    skin.OnWindowBuilt = [](TLiveWindow &, TKVForm &) { throw kv::Error("no pictures"); };
    log.clear();
    // The form is added before the hook runs and is not taken out again: three windows and "Third"
    // make four. Only its live window is dropped.
    EXPECT_THROW(skin.OpenNewWindow("Third"), kv::Error);
    EXPECT_EQ(log, (QStringList{"before Options", "free Options", "new Third", "free Third"}));
    EXPECT_EQ(skin.Current, nullptr);
    EXPECT_EQ(skin.FindForm("Third").Window, nullptr);
    EXPECT_EQ(skin.GetCount(), 4);

    skin.OnNewWindow = nullptr;
    EXPECT_THROW(skin.OpenNewWindow("Fourth"), kv::Error);
    EXPECT_EQ(skin.GetCount(), 4);
}

TEST_F(SkinModel, FailedOpenLeavesNoWindowOpen)
{
    skin.OpenWindow("MainWindow");
    // The open window is closed before the name is looked up, so an unknown name still costs the
    // caller the window that was open.
    EXPECT_THROW(skin.OpenWindow("Nothing"), kv::Error);
    EXPECT_EQ(skin.Current, nullptr);
    EXPECT_EQ(skin.FindForm("MainWindow").Window, nullptr);

    // A text the builder cannot build.
    skin.AddForm("object Broken: TfmForm\r\n  object X: TUnknown\r\n  end\r\nend", "");
    log.clear();
    EXPECT_THROW(skin.OpenWindow("Broken"), kv::Error);
    EXPECT_EQ(skin.Current, nullptr);
    // No window was open to be closed, and the builder throws before it logs, so nothing at all is
    // recorded.
    EXPECT_TRUE(log.isEmpty());

    // A hook that fails after the build: the built window is dropped again.
    skin.OnWindowBuilt = [](TLiveWindow &, TKVForm &) { throw kv::Error("no pictures"); };
    EXPECT_THROW(skin.OpenWindow("MainWindow"), kv::Error);
    // The "free" entry shows that a window is not left alive when the hook after its build fails.
    EXPECT_EQ(log, (QStringList{"build MainWindow", "free MainWindow"}));
    EXPECT_EQ(skin.Current, nullptr);
    EXPECT_EQ(skin.FindForm("MainWindow").Window, nullptr);

    TKVForms bare;
    bare.AddForm(kMainText, "");
    EXPECT_THROW(bare.OpenWindow("MainWindow"), kv::Error); // no builder
    EXPECT_EQ(bare.Current, nullptr);
}

TEST_F(SkinModel, LoadAndClearDropTheOpenWindow)
{
    skin.OpenWindow("MainWindow");
    const QString path = box.writeFile("skin.kui", kTwoWindows);
    log.clear();
    skin.LoadFromFile(path);
    // There is no "before" entry: loading drops the live window without storing it, because its
    // form is being replaced anyway. Unsaved edits in it are lost.
    EXPECT_EQ(log, QStringList{"free MainWindow"});
    EXPECT_EQ(skin.Current, nullptr);
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "Options"}));
}

TEST_F(SkinModel, FailedStoreLosesNoLiveState)
{
    skin.OpenWindow("SubWindow1");
    open().text = "object SubWindow1: TfmForm\r\n  Caption = 'Edited'\r\nend\r\n";
    open().failStore = true;
    log.clear();

    // Saving restores the live window through OnAfterSave and writes no file.
    const QString path = box.path("skin.kui");
    // The store comes before the file is written, so its failure leaves no file behind.
    // OnAfterSave still runs, or the live window would be left in the state OnBeforeStore put it
    // in.
    EXPECT_THROW(skin.SaveToFile(path), kv::Error);
    EXPECT_EQ(log, (QStringList{"before SubWindow1", "after SubWindow1"}));
    EXPECT_FALSE(QFile::exists(path));

    // Closing, and the operations that close first, keep the window open and change nothing.
    EXPECT_THROW(skin.CloseWindow(), kv::Error);
    EXPECT_THROW(skin.DeleteWindow("SubWindow1"), kv::Error);
    EXPECT_THROW(skin.NewWindow("Options"), kv::Error);
    EXPECT_EQ(skin.Current, &skin.FindForm("SubWindow1"));
    EXPECT_EQ(names(skin), (QStringList{"MainWindow", "SubWindow1"}));

    // Once the store works again, the same window can be closed and the edit made before the
    // failures arrives in Text.
    open().failStore = false;
    skin.CloseWindow();
    EXPECT_EQ(skin.FindForm("SubWindow1").Text.at(1), "  Caption = 'Edited'");
}
