#pragma once

class QLabel;
class QWidget;

// Labels size themselves to their text, keeping their place, as labels of the original
// toolkit do by default (AutoSize): with the fonts at hand a design size may be too small.
void autoSize(QLabel& label);

// Every label below `root` that shows text takes the size its text needs (autoSize);
// one whose dynamic property "AutoSize" is false keeps its size where the text fits it and
// only grows where the text would be cut.
void fitLabelsToText(QWidget& root);
