/*
 * Checks the list of named actions through its own calls: filling it, finding and deleting by name
 * whatever the letter case, and turning it into counted text and back. The tests compare the whole
 * list in one flattened form, so a wrong position or a stray entry fails as surely as a wrong
 * value. The refusal cases and the text cases belong together: each field takes one line of the
 * text, so a line break inside a field would shift the fields after it.
 */
#include "skins/uAction.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace {

// name, kind, params of every entry, in list order
QStringList dump(const TActionList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TAction &a = list.GetItem(i);
        // The three parameters go in with one arg call, which fills %3 to %5 in a single pass, so
        // a marker such as "%4" inside a parameter is not filled in again.
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(list.GetName(i))
                   .arg(a.Kind)
                   .arg(a.Param1, a.Param2, a.Param3);
    }
    return out;
}

} // namespace

TEST(ActionKinds, NamesAndCaptions)
{
    const char *names[] = {"Open URL",     "Show window",  "Next picture", "Previous picture",
                           "Preview selected file", "Open setting", "Close window"};
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(ActionKindName(k), QString::fromLatin1(names[k]));
    EXPECT_EQ(ActionKindName(9), "Set as a Wallpaper");
    // Numbers without a name give an empty string instead of an error; the named kinds have a gap
    // at 7 and 8.
    for (int k : {-1, 7, 8, 10, 255})
        EXPECT_EQ(ActionKindName(k), QString()) << k;

    using Captions = std::array<QString, 3>;
    EXPECT_EQ(GetActionParamCaptions(0), (Captions{"URL", "", ""}));
    EXPECT_EQ(GetActionParamCaptions(1), (Captions{"Window", "", ""}));
    for (int k : {2, 3, 4, 5, 6, 9, 200})
        EXPECT_EQ(GetActionParamCaptions(k), Captions{}) << k;
}

TEST(ActionList, SetFindDelete)
{
    TActionList list;
    list.SetAction("btnWeb", akOpenURL, "http://example.org/");
    list.SetAction("btnOptions", akShowWindow, "Options");
    list.SetAction("btnClose", akCloseWindow, QVariant());
    // A name differing in letter case overwrites in place, keeping the position.
    list.SetAction("BTNOPTIONS", akShowWindow, "Settings", 7, 1.5);
    // The first spelling of the name stays, and the numbers 7 and 1.5 are held as text. Parameters
    // left out and the invalid QVariant both come back empty.
    EXPECT_EQ(dump(list), (QStringList{"btnWeb|0|http://example.org/||",
                                       "btnOptions|1|Settings|7|1.5", "btnClose|6|||"}));

    ASSERT_NE(list.FindAction("btnweb"), nullptr);
    EXPECT_EQ(list.FindAction("btnweb")->Param1, "http://example.org/");
    EXPECT_EQ(list.FindAction("btnNone"), nullptr);

    list.DeleteAction("BtnWeb");
    list.DeleteAction("btnNone"); // nothing to delete
    EXPECT_EQ(dump(list), (QStringList{"btnOptions|1|Settings|7|1.5", "btnClose|6|||"}));
    // Two entries are left, so index 2 is the first one past the end.
    EXPECT_THROW(list.GetItem(2), kv::Error);
    EXPECT_THROW(list.GetItem(-1), kv::Error);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ActionList, SetActionRefusesWhatWouldDamageTheText)
{
    struct Case {
        const char *what;
        QString name;
        int kind;
        QString p1, p2, p3;
    };
    const Case cases[] = {
        {"kind above 255", "btn", 256, "", "", ""},
        {"negative kind", "btn", -1, "", "", ""},
        {"LF in name", "bt\nn", 0, "", "", ""},
        {"CR in param1", "btn", 0, "http://a\r/", "", ""},
        {"CR LF in param2", "btn", 0, "", "x\r\ny", ""},
        {"LF in param3", "btn", 0, "", "", "\n"},
    };
    for (const Case &c : cases) {
        TActionList list;
        // The entry already there has the name that all but one case use, so a refusal that comes
        // after part of the overwrite would show up in the dump.
        list.SetAction("btn", akNextPicture, "keep");
        EXPECT_THROW(list.SetAction(c.name, c.kind, c.p1, c.p2, c.p3), kv::Error) << c.what;
        EXPECT_EQ(dump(list), QStringList{"btn|2|keep||"}) << c.what;
    }
    TActionList list;
    // 255 is the highest kind accepted, although it has no name; the list checks the range, not
    // the meaning.
    list.SetAction("btn", 255, "");
    EXPECT_EQ(list.GetItem(0).Kind, 255);
}

TEST(ActionList, TextForm)
{
    TActionList list;
    EXPECT_EQ(list.SaveToText(), "0\r\n");

    list.SetAction("btnWeb", akOpenURL, "http://example.org/");
    list.SetAction("btnPrev", akPreviousPicture, "");
    const QString text = list.SaveToText();
    // A count line, then five lines for each action: name, kind and three parameters. Two actions
    // make 1 + 2 * 5 = 11 lines, with empty parameters keeping their lines.
    EXPECT_EQ(text, "2\r\nbtnWeb\r\n0\r\nhttp://example.org/\r\n\r\n\r\n"
                    "btnPrev\r\n3\r\n\r\n\r\n\r\n");

    // Read back with every kind of line end.
    for (const QString &eol : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        TActionList back;
        back.SetAction("stale", 1, "x");
        back.LoadFromText(QString(text).replace("\r\n", eol));
        EXPECT_EQ(dump(back), dump(list));
        EXPECT_EQ(back.SaveToText(), text);
    }

    TActionList empty;
    empty.SetAction("stale", 1, "x");
    empty.LoadFromText("0\r\n");
    EXPECT_EQ(empty.Count(), 0);
    empty.SetAction("stale", 1, "x");
    // A text with no characters counts as an empty list, whereas a lone line end is an error
    // because its first line is no number.
    empty.LoadFromText("");
    EXPECT_EQ(empty.Count(), 0);
}

TEST(ActionList, LoadKeepsDuplicatesInOrder)
{
    TActionList list;
    // Loading does not merge names as SetAction does, so "btn" and "BTN" both stay.
    list.LoadFromText("2\r\nbtn\r\n0\r\nfirst\r\n\r\n\r\nBTN\r\n1\r\nsecond\r\n\r\n\r\n");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindAction("Btn")->Param1, "first");
    // Overwriting hits the first entry only.
    list.SetAction("btn", 2, "changed");
    EXPECT_EQ(dump(list), (QStringList{"btn|2|changed||", "BTN|1|second||"}));
}

TEST(ActionList, DamagedTextKeepsTheActionsBefore)
{
    struct Case {
        const char *what;
        QString text;
        int kept;
    };
    // Actions are added one at a time as they are read. With a count of 2000000000 and lines for
    // one action, "a" is complete and kept, and the error comes at the second. The stale entry is
    // gone in every case, even when the count itself cannot be read.
    const Case cases[] = {
        {"count not a number", "two\r\n", 0},
        {"count far beyond the lines", "2000000000\r\na\r\n0\r\n\r\n\r\n\r\n", 1},
        {"second action cut short", "2\r\na\r\n0\r\n\r\n\r\n\r\nb\r\n0\r\n", 1},
        {"kind not a number", "2\r\na\r\n0\r\n\r\n\r\n\r\nb\r\nx\r\n\r\n\r\n\r\n", 1},
        {"kind above 255", "1\r\na\r\n256\r\n\r\n\r\n\r\n", 0},
        {"negative kind", "1\r\na\r\n-1\r\n\r\n\r\n\r\n", 0},
        {"only a line end", "\r\n", 0},
    };
    for (const Case &c : cases) {
        TActionList list;
        list.SetAction("stale", 1, "x");
        EXPECT_THROW(list.LoadFromText(c.text), kv::Error) << c.what;
        EXPECT_EQ(list.Count(), c.kept) << c.what;
        if (c.kept > 0) {
            EXPECT_EQ(list.GetName(0), "a") << c.what;
        }
    }
}

TEST(ActionList, SaveRefusesLineBreaksWrittenDirectly)
{
    TActionList list;
    list.SetAction("btn", akShowWindow, "Options");
    // GetItem hands out a reference, so this write goes past the checks in SetAction. SaveToText
    // has to check again, or the action would take six lines where a reader expects five.
    list.GetItem(0).Param1 = "Opt\r\nions";
    EXPECT_THROW(list.SaveToText(), kv::Error);
}
