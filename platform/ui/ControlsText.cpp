// A control's place in its form's client area and a memo's whole text, in a unit of their
// own (Controls.cpp): the backends and the tests ask for them, the setup program does not.
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

TRect TControl::FormRect() const {
    TRect r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    for (const TWinControl* p = FParent; p && !dynamic_cast<const TForm*>(p); p = p->Parent()) {
        r.Left += p->Left();
        r.Right += p->Left();
        r.Top += p->Top();
        r.Bottom += p->Top();
    }
    return r;
}

AnsiString TMemo::Text() const {
    AnsiString text;
    for (const AnsiString& line : FLines) text += line + "\r\n";
    return text;
}
