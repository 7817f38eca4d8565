#pragma once
// TControl: the base of every class a window text can name. A control is a Qt
// widget with
//  - published properties (Q_PROPERTYs) under the names and types of the window
//    texts; the "Streamed" class info lists, in text order, those a text may hold;
//  - a name and an owner: the owner keeps its owned components in a list of its
//    own, separate from Qt parenthood (a label inside a panel is owned by the
//    window, but its Qt parent is the panel). Only components owned by the window
//    are written with it;
//  - the property lines of a text that it does not know (kept and written back
//    unchanged) and its event bindings ("OnClick = Button1Click").
#include "platform/vcl/FormText.h"
#include "platform/vcl/VclPersistent.h"
#include "platform/vcl/VclTypes.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMouseEvent;
#include <functional>

class TControl : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Visible")
    Q_PROPERTY(int Tag READ getTag WRITE setTag)
    Q_PROPERTY(int Left READ getLeft WRITE setLeft)
    Q_PROPERTY(int Top READ getTop WRITE setTop)
    Q_PROPERTY(int Width READ getWidth WRITE setWidth)
    Q_PROPERTY(int Height READ getHeight WRITE setHeight)
    Q_PROPERTY(Vcl::TCursor Cursor READ getCursor WRITE setCursorValue)
    Q_PROPERTY(QString Hint READ getHint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ getShowHint WRITE setShowHint)
    Q_PROPERTY(Vcl::TAlign Align READ getAlign WRITE setAlign)
    Q_PROPERTY(QString Caption READ getCaption WRITE setCaption)
    Q_PROPERTY(Vcl::TColor Color READ getColor WRITE setColor)
    Q_PROPERTY(TFont *Font READ getFont)
    Q_PROPERTY(bool ParentFont READ getParentFont WRITE setParentFont)
    Q_PROPERTY(bool ParentColor READ getParentColor WRITE setParentColor)
    Q_PROPERTY(bool Enabled READ getEnabled WRITE setEnabledValue)
    Q_PROPERTY(bool Visible READ getVisible WRITE setVisibleValue)
    Q_PROPERTY(int TabOrder READ getTabOrder WRITE setTabOrder)

public:
    Q_INVOKABLE explicit TControl(QWidget *parent = nullptr);
    ~TControl() override;

    // --- name and ownership
    QString getName() const { return objectName(); }
    // Throws kv::Error for a name that is not an identifier or that another
    // component of the same owner already has (letter case ignored).
    void setName(const QString &name);
    // Whether 'name' is an identifier: ASCII letters, digits and underscores, not
    // starting with a digit, nothing else (no line break at the end either).
    static bool IsIdentifier(const QString &name);
    TControl *owner() const { return m_owner; }
    void setOwner(TControl *owner);
    const QList<TControl *> &components() const { return m_components; }
    int componentCount() const { return int(m_components.size()); }
    TControl *findComponent(const QString &name) const; // owned, case-blind
    // The window: the top of the owner chain.
    TControl *root();
    // The component this control sits on in a text (its container).
    TControl *parentControl() const;
    // Puts the control onto its container, as when a text nests it there.
    virtual void setParentComponent(TControl *parent);
    // The controls a text nests inside this one, in order.
    virtual QList<TControl *> streamedChildren() const;
    // The widget that holds child controls (the page area, the client area).
    virtual QWidget *clientWidget() { return this; }

    // --- published properties
    int getTag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }
    int getLeft() const { return x(); }
    void setLeft(int v) { setBounds(v, y(), width(), height()); }
    int getTop() const { return y(); }
    void setTop(int v) { setBounds(x(), v, width(), height()); }
    int getWidth() const { return width(); }
    void setWidth(int v) { setBounds(x(), y(), v, height()); }
    int getHeight() const { return height(); }
    void setHeight(int v) { setBounds(x(), y(), width(), v); }
    // Sizes are bounded to 0..kMaxExtent and positions to -kMaxExtent..kMaxExtent, so
    // that no edge of a control and no sum the layout forms leaves the int range.
    virtual void setBounds(int left, int top, int width, int height);
    // The largest width or height a widget can take; positions stay within as much.
    static constexpr int kMaxExtent = QWIDGETSIZE_MAX;
    // A rectangle with its position and size bounded as setBounds bounds them.
    static QRect boundedRect(qint64 left, qint64 top, qint64 width, qint64 height);
    Vcl::TCursor getCursor() const { return m_cursor; }
    void setCursorValue(Vcl::TCursor v);
    QString getHint() const { return m_hint; }
    void setHint(const QString &v);
    bool getShowHint() const { return m_showHint; }
    void setShowHint(bool v);
    Vcl::TAlign getAlign() const { return m_align; }
    void setAlign(Vcl::TAlign v);
    QString getCaption() const { return m_caption; }
    void setCaption(const QString &v);
    Vcl::TColor getColor() const { return m_color; }
    void setColor(Vcl::TColor v);
    TFont *getFont() const { return m_font; }
    bool getParentFont() const { return m_parentFont; }
    void setParentFont(bool v);
    bool getParentColor() const { return m_parentColor; }
    void setParentColor(bool v);
    bool getEnabled() const { return isEnabled(); }
    void setEnabledValue(bool v);
    bool getVisible() const { return m_visible; }
    void setVisibleValue(bool v);
    int getTabOrder() const { return m_tabOrder; }
    void setTabOrder(int v) { m_tabOrder = v; }

    // --- streaming support
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // Called once the whole text was read (children before their containers).
    virtual void loaded();
    // Whether a property that differs from the class default is written (e.g. the
    // font only while it is not taken from the container).
    virtual bool isPropertyStored(const QString &flatName) const;
    // Property lines as read, for writing back: the names read, in order, and the
    // lines this class did not take (unknown properties and event bindings).
    struct KeptLine {
        kv::form::FormProperty property;
        int readIndex = -1; // position among the lines read; -1 when set later
    };
    const QStringList &readNames() const { return m_readNames; }
    const QList<KeptLine> &keptLines() const { return m_kept; }
    void noteRead(const QString &flatName) { m_readNames.append(flatName); }
    void keepLine(const kv::form::FormProperty &property);

    // --- events
    // The handler name bound to an event ("OnClick"), empty when none.
    QString eventBinding(const QString &event) const;
    void setEventBinding(const QString &event, const QString &handler);
    // A handler in code takes the place of a bound name.
    void setEventHandler(const QString &event, std::function<void(QObject *sender)> handler);
    // Runs the handler of the event: the one set in code, or else the root's method
    // of the bound name: for mouse events "Name(QObject*,QMouseEvent*)" when the root
    // has it, else "Name(QObject*)" or "Name()". The sender is this control unless
    // another is given (a control's timer, say). Failures are reported, never thrown.
    void fireEvent(const QString &event, QMouseEvent *mouse = nullptr, QObject *sender = nullptr);

    // A control without a window of its own in the original platform: it is drawn on
    // its container and never holds other controls. The designer's choice of a
    // container under the mouse and its stacking order go by this.
    virtual bool isGraphicControl() const { return false; }

    // Lays out the controls with an Align inside this control's client area.
    void alignControls();
    // Runs after every change of size (also while hidden, when Qt sends no resize
    // event): lays out what the control holds.
    virtual void sizeChanged() { alignControls(); }
    // Gives a control new bounds from its container's layout.
    static void placeControl(TControl *control, const QRect &bounds);
    virtual QRect alignRect();
    // Container font and colour changes reach children that take them over.
    void propagateParentFont();

signals:
    void clicked();
    void mousePressed(TControl *sender, QMouseEvent *event);
    void mouseReleased(TControl *sender, QMouseEvent *event);

protected:
    virtual void captionChanged() { update(); }
    virtual void fontChanged();
    virtual void colorChanged() { update(); }
    virtual void doAutoSize() {}
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void parentChanged();
    void setVisibleDefault(bool v) { m_visible = v; }
    void setColorDefault(Vcl::TColor v) { m_color = v; }
    void setParentFontDefault(bool v) { m_parentFont = v; }

private:
    void ownerNameCheck(TControl *owner, const QString &name) const;
    void realignParent();

    int m_tag = 0;
    Vcl::TCursor m_cursor = Vcl::TCursor::crDefault;
    QString m_hint;
    bool m_showHint = false;
    Vcl::TAlign m_align = Vcl::TAlign::alNone;
    QString m_caption;
    Vcl::TColor m_color = Vcl::TColor::clBtnFace;
    TFont *m_font;
    bool m_parentFont = true;
    bool m_parentColor = false;
    bool m_visible = true;
    int m_tabOrder = 0;
    bool m_loading = false;
    bool m_aligning = false;
    bool m_settingFont = false;

    TControl *m_owner = nullptr;
    QList<TControl *> m_components;

    QStringList m_readNames;
    QList<KeptLine> m_kept;
    QHash<QString, std::function<void(QObject *)>> m_handlers;
};

namespace kv {
// The names a class lists in its "Streamed" class info (the most derived list).
QStringList streamedPropertyNames(const QMetaObject *meta);
} // namespace kv
