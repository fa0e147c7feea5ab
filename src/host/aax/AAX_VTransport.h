/*
 * Reads the host's transport state (tempo, meter, play state, positions, loop, timecode and
 * metronome) through one interface backed by two queried versions of the host transport. The basic
 * timing queries forward to the first version. The selection, timecode, feet-frames and metronome
 * queries forward to the second. A missing first version is reported as AAX_ERROR_NULL_OBJECT and
 * a missing second one as AAX_ERROR_UNIMPLEMENTED, so callers can tell a missing transport from
 * one lacking the newer calls.
 */
#pragma once

#include "host/aax/ACFPtr.h"

class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo (double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying (bool* playing) const = 0;
    virtual AAX_Result GetCurrentTickPosition (int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* start, int64_t* end) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation (int64_t* location) const = 0;
    virtual AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t location) const = 0;
    virtual AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* ticks, int64_t location) const = 0;
    virtual AAX_Result GetTicksPerQuarter (uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const = 0;
    virtual AAX_Result GetTimelineSelectionStartPosition (int64_t* location) const = 0;
    virtual AAX_Result GetTimeCodeInfo (AAX_EFrameRate* rate, int32_t* offset) const = 0;
    virtual AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const = 0;
    virtual AAX_Result IsMetronomeEnabled (int32_t* enabled) const = 0;
};

class AAX_VTransport : public AAX_ITransport
{
public:
    /* Each query is independent and silent on failure, so a null object leaves both holders empty
       instead of throwing. */
    explicit AAX_VTransport (IACFUnknown* unknown)
    {
        acfQuery (v1, unknown, IID_IAAXTransportV1);
        acfQuery (v2, unknown, IID_IAAXTransportV2);
    }
/* The two macros differ only in the error they give for an empty holder. Both expand to a full
   return statement, so the method bodies omit the semicolon. GrwAAXEffect::getPosition checks each
   result for AAX_SUCCESS and otherwise leaves that field of its position unset. */
#define GRW_T1(call) return v1 ? v1->call : AAX_ERROR_NULL_OBJECT;
#define GRW_T2(call) return v2 ? v2->call : AAX_ERROR_UNIMPLEMENTED;
    AAX_Result GetCurrentTempo (double* b) const override { GRW_T1 (GetCurrentTempo (b)) }
    AAX_Result GetCurrentMeter (int32_t* n, int32_t* d) const override { GRW_T1 (GetCurrentMeter (n, d)) }
    AAX_Result IsTransportPlaying (bool* p) const override { GRW_T1 (IsTransportPlaying (p)) }
    AAX_Result GetCurrentTickPosition (int64_t* t) const override { GRW_T1 (GetCurrentTickPosition (t)) }
    AAX_Result GetCurrentLoopPosition (bool* l, int64_t* s, int64_t* e) const override { GRW_T1 (GetCurrentLoopPosition (l, s, e)) }
    AAX_Result GetCurrentNativeSampleLocation (int64_t* l) const override { GRW_T1 (GetCurrentNativeSampleLocation (l)) }
    AAX_Result GetCustomTickPosition (int64_t* t, int64_t l) const override { GRW_T1 (GetCustomTickPosition (t, l)) }
    AAX_Result GetBarBeatPosition (int32_t* b, int32_t* be, int64_t* t, int64_t l) const override { GRW_T1 (GetBarBeatPosition (b, be, t, l)) }
    AAX_Result GetTicksPerQuarter (uint32_t* t) const override { GRW_T1 (GetTicksPerQuarter (t)) }
    AAX_Result GetCurrentTicksPerBeat (uint32_t* t) const override { GRW_T1 (GetCurrentTicksPerBeat (t)) }
    /* A host exposing only the first version answers each of these four with
       AAX_ERROR_UNIMPLEMENTED. */
    AAX_Result GetTimelineSelectionStartPosition (int64_t* l) const override { GRW_T2 (GetTimelineSelectionStartPosition (l)) }
    AAX_Result GetTimeCodeInfo (AAX_EFrameRate* r, int32_t* o) const override { GRW_T2 (GetTimeCodeInfo (r, o)) }
    AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* r, int64_t* o) const override { GRW_T2 (GetFeetFramesInfo (r, o)) }
    AAX_Result IsMetronomeEnabled (int32_t* e) const override { GRW_T2 (IsMetronomeEnabled (e)) }
#undef GRW_T1
#undef GRW_T2

private:
    ACFPtr<AAX_IACFTransport> v1;
    ACFPtr<AAX_IACFTransport_V2> v2;
};
