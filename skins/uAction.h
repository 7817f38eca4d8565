#pragma once
// Control actions of a skin window: what happens when the user clicks a control of
// the packaged screensaver's configuration window. Every skin window owns one
// TActionList that binds control names to actions; the list travels in the skin file
// as the window's action text:
//
//   n                      number of actions, decimal
//   then per action, five lines:
//   control name
//   Kind                   decimal, 0..255
//   Param1
//   Param2
//   Param3
//
// every line, the last included, ending in CR LF. An empty list is the line "0".
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Action kinds, by number (the names the designer offers are ActionKindNames).
enum : uint8_t {
    akOpenURL = 0,          // Param1: the address to open
    akShowWindow = 1,       // Param1: the name of another window of the same skin
    akNextPicture = 2,
    akPreviousPicture = 3,
    akPreviewSelected = 4,
    akOpenSetting = 5,
    akCloseWindow = 6,
    akSetWallpaper = 9,
};

// The names of the kinds, indexed by kind; kinds 7 and 8 have none ("").
extern const std::array<const char *, 10> ActionKindNames;
// The name of a kind, or "" for a kind without one.
QString ActionKindName(int kind);

// The captions of a kind's three parameter fields; an empty caption means the field is
// not used (the designer hides it).
std::array<QString, 3> GetActionParamCaptions(int kind);

// One action. Param2 and Param3 are carried along but no kind uses them.
struct TAction {
    QString Param1;
    QString Param2;
    QString Param3;
    uint8_t Kind = 0;
};

class TActionList {
public:
    TActionList() = default;
    TActionList(const TActionList &) = delete;
    TActionList &operator=(const TActionList &) = delete;

    // Overwrites the action of 'controlName' (found without regard to letter case) in
    // place, or appends a new one under that name. The parameters are stored as their
    // text. Throws kv::Error, changing nothing, for a kind outside 0..255 or a line
    // break in the name or a parameter (it would shift every following action in the
    // action text).
    void SetAction(const QString &controlName, int kind, const QVariant &param1,
                   const QVariant &param2 = QVariant(), const QVariant &param3 = QVariant());
    // The first action whose control name matches without regard to letter case, or null.
    TAction *FindAction(const QString &controlName);
    const TAction *FindAction(const QString &controlName) const;
    // Removes the action of that control, if there is one.
    void DeleteAction(const QString &controlName);
    // The action at a position in the list; throws kv::Error outside the list.
    TAction &GetItem(int index);
    const TAction &GetItem(int index) const;
    // The control name at a position; throws kv::Error outside the list.
    const QString &GetName(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void Clear();

    // The action text (see the top of this file). Throws kv::Error when a name or a
    // parameter holds a line break (possible only through direct writes to an action).
    QString SaveToText() const;
    // Replaces the list with the actions of an action text (lines end in CR, LF or
    // CR LF). An empty text gives an empty list. Entries are appended as read, so a
    // name given twice is kept twice and FindAction returns the first. A count or
    // kind that is not a number, a kind outside 0..255, or fewer lines than the count
    // needs throw kv::Error; the actions read before the damaged one stay.
    void LoadFromText(const QString &text);

private:
    int IndexOf(const QString &controlName) const;
    // Control name to action, in the order added. The actions live on the heap so that
    // references to them stay valid while the list grows.
    std::vector<std::pair<QString, std::unique_ptr<TAction>>> Items;
};
