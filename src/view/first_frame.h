// SPDX-License-Identifier: GPL-2.0-or-later
// Work that can wait until the view has shown what it holds: it runs once the view's text has
// next been drawn, before the toolkit goes on laying out the rest of a long text in the
// background, or after a short wait when the view is not drawn (a window not on screen).
#pragma once

#include "base/worker.h"

#include <gtk/gtk.h>

// Calls fn(data) once, in the main loop, after the next frame of view, unless owner is no
// longer current then (base/worker.h); then destroy(data) when destroy is given, either way.
// Work queued for the same frame runs in the order it was queued.
void first_frame_then(GtkWidget *view, void (*fn)(gpointer), gpointer data, GDestroyNotify destroy,
                      WorkerOwner owner = WORKER_FOR_PROGRAM);
// As first_frame_then, ahead of the work already waiting for that frame.
void first_frame_first(GtkWidget *view, void (*fn)(gpointer), gpointer data, GDestroyNotify destroy,
                       WorkerOwner owner = WORKER_FOR_PROGRAM);
