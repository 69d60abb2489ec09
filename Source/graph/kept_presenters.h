// The Enhanced Video Renderer's presenters, kept by the library.
//
// A presenter owns a Direct3D 9 device, which takes a few hundred milliseconds to make and most of
// a hundred to destroy. From InitializeDShow to DeinitializeDShow the library therefore keeps the
// presenters it made: a camera that renders takes one at its open, hands it to its renderer at
// every build and mixer swap (renderer_mixer.h), and gives it back at its close, so a reopen, a
// camera switch or a replug makes none. As soon as a supported camera is attached (a listing finds
// one, or one arrives) one is made ahead on a thread of the library's, so that even the first open
// finds it ready. Outside InitializeDShow..DeinitializeDShow nothing is kept: an open makes its own
// and its close lets it go.
//
// The pool holds as many idle presenters as cameras rendered at once: one while the library
// drives one camera. A presenter whose device was lost is let go and replaced, and so is one the
// renderer refuses.
//
// The maker thread (the one thread of this file).
// - Owns: only the presenter it is making, and the apartment (multithreaded) it enters for that.
//   It takes no lock but this pool's own, never the API lock, never writes to the debugger output
//   and never calls the host or sends a message: Media Foundation is loaded quietly there, and a
//   failure only means that the open makes its presenter itself.
// - Starts: from MakePresenterAhead, while presenters are kept and none is idle, in use or being
//   made; at most one at a time.
// - Ends: once its presenter is made (or could not be), after putting it with the idle ones.
// - Waited for by: TakePresenter (an open that comes while it makes waits for it and makes no
//   second one) and EndKeepingPresenters (DeinitializeDShow), for at most the rest of one making.
//   Both wait without this pool's lock and may hold the API lock, which the maker never takes;
//   they handle no messages meanwhile, since the maker sends none.
//
// The presenter is a free-threaded object: the renderer calls it from the host's thread, from the
// streaming thread and from its own, so one made on the maker thread serves the host thread's
// graph as one made there would. Making it there also spares the host's thread the x87 precision
// change that making a Direct3D 9 device leaves on the calling thread (each export puts the host's
// floating-point state back all the same, for the opens that make their own).
//
// At process exit nothing is released: the pool is never destroyed. By then the other threads of
// the process (Direct3D's command-stream thread among them) are gone and the loader lock is held;
// destroying a device would wait for a thread that no longer exists. The system reclaims the
// memory and handles with the process. The DLL pins itself, so process exit is its only unload.
#pragma once

#include <windows.h>
#include <evr.h>

#include "com_holders.h"

// InitializeDShow: presenters are kept from now on.
void KeepPresenters();
// DeinitializeDShow: waits for a presenter being made ahead, lets go of the idle ones; presenters
// given back later are let go. A camera still open keeps its presenter until its close.
void EndKeepingPresenters();

// A supported camera is attached: while presenters are kept and there is none, one is made ahead
// on the maker thread. Returns at once.
void MakePresenterAhead();

// For a camera that starts rendering: an idle presenter whose device works (after waiting for one
// being made ahead), or else a new one made on the calling thread; null when none can be made.
ComPtr<IMFVideoPresenter> TakePresenter();
// The camera no longer renders: the presenter is kept for the next one while presenters are kept,
// and let go otherwise.
void GiveBackPresenter(ComPtr<IMFVideoPresenter> presenter);
// The presenter must not serve again (its renderer refused it, its device was lost): let go.
void DiscardPresenter(ComPtr<IMFVideoPresenter> presenter);

// True when the presenter's Direct3D device reports itself lost, hung, removed or not reset, or
// the presenter's device manager cannot open or lock it. A presenter that does not expose its
// device manager cannot be checked and counts as working.
bool PresenterDeviceLost(IMFVideoPresenter *presenter);

// How presenters are made; replaceable by tests. quiet: no line on the debugger output when Media
// Foundation cannot be loaded (the maker thread's way).
struct PresenterPlatform {
    HRESULT (*makePresenter)(bool quiet, IMFVideoPresenter **presenter);
};
extern PresenterPlatform g_presenterPlatform;
extern const PresenterPlatform kSystemPresenterPlatform;

// What the pool holds now, for tests and diagnostics.
struct KeptPresenterCounts {
    int idle = 0;
    int inUse = 0;
    bool making = false;
    int waiting = 0; // takers waiting for the one being made
};
KeptPresenterCounts CountKeptPresenters();
