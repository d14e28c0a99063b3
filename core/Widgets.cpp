// Label captions: accelerator marks and auto-size.
#include "core/Widgets.h"

namespace mirelvon {

TAccelText ResolveAccel(const std::string& caption) {
    TAccelText out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&') out.Underline.push_back(out.Text.size());
        } else if (caption[i] == '&') {
            continue; // a lone mark at the end shows nothing
        }
        out.Text.push_back(caption[i]);
    }
    return out;
}

std::string TLabel::ShownText() const {
    return ShowAccelChar ? ResolveAccel(Caption).Text : Caption;
}

void TLabel::SetCaption(const std::string& text, const ITextMeasurer& measurer) {
    Caption = text;
    Resize(measurer);
}

void TLabel::Resize(const ITextMeasurer& measurer) {
    if (!AutoSize) return;
    std::string shown = ShownText();
    if (shown.empty()) shown.assign(1, ' '); // an empty label keeps the height of one line
    const TSize s = measurer.Measure(shown, Font.Height);
    Width = s.Width;
    Height = s.Height;
}

} // namespace mirelvon
