#pragma once
// The immediate-mode overlay: labels that components lay out in their overlay
// callback each frame (the frame-time display). The window client draws the
// labels of the last overlay pass over everything else; tests read them.
// Reach it with engine().service<OverlayLabels>().

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

struct OverlayLabel {
    int x = 0, y = 0, width = 0, height = 0;  // pixels from the top-left corner
    int fontSize = 0;
    Color color{};
    std::string text;
};

class OverlayLabels {
public:
    // Adds a label to the pass of `frame`; a label of a newer frame starts a new pass.
    void add(std::uint64_t frame, OverlayLabel label) {
        if (frame != frame_) {
            labels_.clear();
            frame_ = frame;
        }
        labels_.push_back(std::move(label));
    }
    // The labels of the last overlay pass that drew any.
    const std::vector<OverlayLabel>& labels() const { return labels_; }
    std::uint64_t frame() const { return frame_; }

private:
    std::uint64_t frame_ = 0;
    std::vector<OverlayLabel> labels_;
};

}  // namespace eng
