// The host's side of one frame: its own copy of the command records, the input layer it checks out and the
// worlds it hands the effect, all released when the frame ends.
#pragma once

#include <map>
#include <vector>

#include "EffectInstance.h"
#include "FrameRender.h"

namespace host {

class FrameCall {
public:
    FrameCall(EffectInstance& effect, const FrameInput& input, const FrameSettings& settings);
    ~FrameCall();
    FrameCall(const FrameCall&) = delete;
    FrameCall& operator=(const FrameCall&) = delete;

    FrameResult run();

    // The render callbacks of the effect interface, for this frame.
    PF_Err checkoutLayer(PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* request,
                         PF_CheckoutResult* result);
    PF_Err checkoutLayerPixels(A_long checkoutId, PF_EffectWorld** world);
    PF_Err checkinLayerPixels(A_long checkoutId);
    PF_Err checkoutOutput(PF_EffectWorld** world);

private:
    PF_Err send(PF_Cmd cmd, void* extra);
    // A world for the effect: cleared, or holding `pixels` (lent to it when `lend` is set and it can be).
    PF_EffectWorld* makeWorld(A_long width, A_long height, A_long rowPadding, const PixelRows* pixels, bool lend);
    void disposeWorld(PF_EffectWorld* world);
    // The output world's pixels as the host keeps them; the world is the result's from then on.
    std::unique_ptr<HeldOutput> holdOutput();
    PF_RenderRequest layerRequest() const;

    EffectInstance& effect_;
    FrameInput input_;
    FrameSettings settings_;
    EffectRef ref_;
    PF_InData in_;
    PF_OutData out_{};
    std::vector<PF_ParamDef> params_;
    std::vector<PF_ParamDef*> paramPointers_;
    PF_LRect outputRect_{};
    PF_EffectWorld* inputWorld_ = nullptr;
    PF_EffectWorld* outputWorld_ = nullptr;
    std::map<A_long, PF_LRect> checkedOut_;  // the rectangle of each checkout of the input layer
    FrameResult result_;
};

}  // namespace host
