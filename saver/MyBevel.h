#pragma once
// The skin bevel: a bevel whose mouse events a window text may bind (OnClick,
// OnMouseDown, OnMouseMove, OnMouseUp), so that a click can run an action.
#include "platform/vcl/VclControls.h"

class TMyBevel : public TBevel {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMyBevel(QWidget *parent = nullptr) : TBevel(parent) {}
};
