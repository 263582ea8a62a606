#pragma once
// The window a selection returns to (the settings window): it takes the
// selected rectangle into its X, Y, Width and Height fields and is shown again.
class SelectionTarget {
public:
    virtual ~SelectionTarget() = default;
    virtual void takeSelection(int x, int y, int width, int height) = 0;
    virtual void showAgain() = 0;
};
