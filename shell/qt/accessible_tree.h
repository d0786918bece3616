#pragma once

// Where Qt's accessible tree has a gap that a screen reader falls into.

namespace shell::qt {

// An item view's accessible object counts only its cells and headers among its
// children, yet the containers that hold its scroll bars name the view as their
// parent: a screen reader that asks where such a container stands, as Orca asks of
// each ancestor of a scroll bar that moved, gets no answer and Qt warns "Fix my
// children". From now on those containers stand beside the view, under the view's
// own parent, which answers that they are none of its listed children.
void placeItemViewScrollBars();

// From now on a top-level widget of the shell's windows (those that mirror a
// window of the model) is a frame to a screen reader, as a main window is, where a
// plain widget would be a filler: a screen reader looks for a window's status bar,
// such as orbhunt's streak, only inside the frame that holds the focus.
void frameTheWindows();

} // namespace shell::qt
