// Regions on the capture image: the tool that the next left drag marks, the
// zone picture copied from a marked region, and its removal.
#include "capture/Bereiche.h"

#include "capture/Bildanzeige.h"
#include "platform/imaging/BildControl.h"

namespace capture {

using platform::imaging::BildControl;

void Bildanzeige::SetRegionTool(int nNewRegionTool) { nRegionTool = nNewRegionTool; }

void Bildanzeige::SaveBackground() {
    lead2_->setScaleMode(lead1_->ScaleMode());
    if (lead1_->RegionWidth() <= 0 || lead1_->RegionHeight() <= 0) return;
    const int bits = lead1_->BitsPerPixel();
    lead2_->CreateBitmap(lead1_->RegionWidth(), lead1_->RegionHeight(), bits);
    if (lead2_->ColorFlag && bits > 8) lead2_->ConvertColors(bits);
    // The whole bounding rectangle, also where the region does not fill it.
    lead2_->Combine(0, 0, lead1_->RegionWidth(), lead1_->RegionHeight(), lead1_->vollesBild(), lead1_->RegionLeft(),
                    lead1_->RegionTop(), BildControl::CombineQuelle | BildControl::CombineKopie);
}

void Bildanzeige::CancelRegion() {
    if (!lead1_->hatBitmap()) return;
    lead1_->FreeRegion();
    lead1_->setFloaterVisible(false);
    lead1_->setFloaterBitmap(QImage());
}

void Bildanzeige::LEAD1_RegionDone() {
    try {
        SaveBackground();
    } catch (...) {
        // No zone picture: the recognition finds nothing to read.
        lead2_->FreeBitmap();
    }
    if (globZonentextErkennen)
        globZonentextErkennen(*this);
    else
        Zonentext_erkennen();
    CancelRegion();
}

}  // namespace capture
