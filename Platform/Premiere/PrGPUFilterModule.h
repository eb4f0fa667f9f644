// The GPU filter kit: PrGPUFilterBase, the base class of a filter object, and PrGPUFilterModule<T>, which turns a
// filter class T into the operations of the filter table. A filter class implements Render and may override
// Initialize (calling the base's first), GetFrameDependencies and Precompute.
//
// This form of the kit reports a failed parameter read through the effect's log, so it is compiled into the
// effect only, with the effect's LogsController.h on the include path.
#pragma once

#include <cstring>
#include <new>

#include "LogsController.h"
#include "PrSuites.h"

class PrGPUFilterBase {
public:
    virtual ~PrGPUFilterBase() { ReleaseSuites(); }

    // Records the instance, acquires the suites every filter uses and reads the instance's device. Fails when a
    // suite is missing or the device cannot be described: a filter without them cannot render.
    virtual prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData) {
        mSuites = ioInstanceData->piSuites;
        mTimelineID = ioInstanceData->inTimelineID;
        mNodeID = ioInstanceData->inNodeID;
        mDeviceIndex = ioInstanceData->inDeviceIndex;
        SPBasicSuite* basic = mSuites ? mSuites->utilFuncs : nullptr;
        if (!basic) return suiteError_Fail;
        const bool acquired =
            Acquire(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, mPPixSuite) &&
            Acquire(basic, kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, mPPix2Suite) &&
            Acquire(basic, kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, mGPUDeviceSuite) &&
            Acquire(basic, kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion, mVideoSegmentSuite) &&
            Acquire(basic, kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion,
                    mGPUImageProcessingSuite) &&
            Acquire(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, mMemoryManagerSuite) &&
            Acquire(basic, kPFTransitionSuite, kPFTransitionSuiteVersion, mTransitionSuite);
        if (!acquired) return suiteError_Fail;
        return mGPUDeviceSuite->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, mDeviceIndex, &mDeviceInfo);
    }

    virtual prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams*, int32_t*, PrGPUFilterFrameDependency*) {
        return suiteError_NotImplemented;
    }
    virtual prSuiteError Precompute(const PrGPUFilterRenderParams*, int32_t, PPixHand) {
        return suiteError_NotImplemented;
    }
    virtual prSuiteError Render(const PrGPUFilterRenderParams* inRenderParams, const PPixHand* inFrames,
                                size_t inFrameCount, PPixHand* outFrame) = 0;

protected:
    // The value of a parameter at a time, by its row in the effect's parameter table (row 0 is the input layer,
    // which the host does not count). A failed read is logged and gives a zero record.
    PrParam GetParam(int32_t inIndex, PrTime inTime) {
        PrParam param{};
        const prSuiteError result = mVideoSegmentSuite->GetParam(mNodeID, inIndex - 1, inTime, &param);
        if (result != suiteError_NoError) {
            QV_LOG_ERROR(result);
            param = PrParam{};
        }
        return param;
    }

    piSuitesPtr mSuites;
    int32_t mTimelineID;
    int32_t mNodeID;
    uint32_t mDeviceIndex;
    PrGPUDeviceInfo mDeviceInfo;
    const PrSDKPPixSuite* mPPixSuite;
    const PrSDKPPix2Suite* mPPix2Suite;
    const PrSDKGPUDeviceSuite* mGPUDeviceSuite;
    const PrSDKVideoSegmentSuite* mVideoSegmentSuite;
    const PrSDKGPUImageProcessingSuite* mGPUImageProcessingSuite;
    const PrSDKMemoryManagerSuite* mMemoryManagerSuite;
    const PF_TransitionSuite2* mTransitionSuite;

private:
    template <typename Suite>
    static bool Acquire(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& suite) {
        const void* found = nullptr;
        if (basic->AcquireSuite(name, version, &found) != kSPNoError || !found) return false;
        suite = static_cast<const Suite*>(found);
        return true;
    }

    template <typename Suite>
    void Release(const char* name, int32_t version, const Suite*& suite) {
        if (suite) mSuites->utilFuncs->ReleaseSuite(name, version);
        suite = nullptr;
    }

    void ReleaseSuites() {
        Release(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, mPPixSuite);
        Release(kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, mPPix2Suite);
        Release(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, mGPUDeviceSuite);
        Release(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion, mVideoSegmentSuite);
        Release(kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion, mGPUImageProcessingSuite);
        Release(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, mMemoryManagerSuite);
        Release(kPFTransitionSuite, kPFTransitionSuiteVersion, mTransitionSuite);
    }
};

// The operations of the filter table for the filter class T; the module offers one filter.
template <class T>
struct PrGPUFilterModule {
    static prSuiteError Startup(piSuitesPtr, int32_t* ioIndex, PrGPUFilterInfo* outFilterInfo) {
        const int64_t index = *ioIndex;  // wide: the largest index plus one must not overflow
        if (index + 1 > 1) return suiteError_InvalidParms;
        if (index + 1 < 1) ++*ioIndex;
        outFilterInfo->outMatchName[0] = '\0';
        outFilterInfo->outInterfaceVersion = PrGPUFilterInterfaceVersion;
        return suiteError_NoError;
    }

    static prSuiteError Shutdown(piSuitesPtr, int32_t*) { return suiteError_NoError; }

    // A zero-filled object, kept as the instance's private data when its initialisation succeeds.
    static prSuiteError CreateInstance(PrGPUFilterInstance* ioInstanceData) {
        T* object = new (std::nothrow) T();
        if (!object) return suiteError_OutOfMemory;
        const prSuiteError result = object->Initialize(ioInstanceData);
        if (result >= 0) {
            ioInstanceData->ioPrivatePluginData = object;
        } else {
            delete object;
        }
        return result;
    }

    static prSuiteError DisposeInstance(PrGPUFilterInstance* ioInstanceData) {
        delete static_cast<T*>(ioInstanceData->ioPrivatePluginData);
        ioInstanceData->ioPrivatePluginData = nullptr;
        return suiteError_NoError;
    }

    static prSuiteError GetFrameDependencies(PrGPUFilterInstance* inInstanceData,
                                             const PrGPUFilterRenderParams* inRenderParams, int32_t* ioQueryIndex,
                                             PrGPUFilterFrameDependency* outFrameDependencies) {
        T* object = Of(inInstanceData);
        return object ? object->GetFrameDependencies(inRenderParams, ioQueryIndex, outFrameDependencies)
                      : suiteError_InvalidCall;
    }

    static prSuiteError Precompute(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                                   int32_t inIndex, PPixHand inFrame) {
        T* object = Of(inInstanceData);
        return object ? object->Precompute(inRenderParams, inIndex, inFrame) : suiteError_InvalidCall;
    }

    static prSuiteError Render(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                               const PPixHand* inFrames, size_t inFrameCount, PPixHand* outFrame) {
        T* object = Of(inInstanceData);
        return object ? object->Render(inRenderParams, inFrames, inFrameCount, outFrame) : suiteError_InvalidCall;
    }

private:
    // The instance's object; null for an instance whose creation failed.
    static T* Of(PrGPUFilterInstance* instance) {
        return instance ? static_cast<T*>(instance->ioPrivatePluginData) : nullptr;
    }
};
