// What a window of the layer tells a test tool about itself, since labels, bevels and icons
// are painted and have no window that another program could read: the end-to-end checks
// (tests/e2e/WinTool.cpp) read every control's text, rectangle and font this way and measure
// for themselves whether the text fits where it is drawn.
//
// The tool sends the registered message RequestName to the form's window with the handle of
// a window of its own in wParam. The form answers with WM_COPYDATA to that window (dwData
// DataTag, the UTF-16 text below, no terminating zero) and returns Answered.
//
// The text has one line per control, "\n" after each, its fields separated by tabs:
//   kind  name  window  showing  left  top  right  bottom  font  height  weight  italic  flags  text
// kind is a row name of the table of control kinds ("Label", "Button"...), or "Item" for an
// item of a check list (name: the list's name, then "#" and its index; the rectangle is the
// one its text is drawn in); window the control's HWND in hexadecimal, 0 for a painted one;
// showing 1 when the control and all its parents are visible; the rectangle in device pixels
// of the form's client area; font the face name, height the character height in device
// pixels, weight 400 or 700, italic 0 or 1; flags the DrawText flags the text is drawn with;
// text with "\\", tab, CR and LF written as \\, \t, \r and \n. The first line describes the
// form itself: kind "Form", its name, its window, its client area and its caption.
#pragma once

namespace WindowDescription {

constexpr const wchar_t* RequestName = L"VornSetup.DescribeWindow";
constexpr unsigned long DataTag = 0x56445343;  // "VDSC"
constexpr long Answered = 0x5644;

}  // namespace WindowDescription
