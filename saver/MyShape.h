#pragma once
// The skin shape: a shape whose mouse events a window text may bind (OnClick,
// OnMouseDown, OnMouseMove, OnMouseUp), so that a click can run an action.
#include "platform/vcl/VclControls.h"

class TMyShape : public TShape {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMyShape(QWidget *parent = nullptr) : TShape(parent) {}
};
