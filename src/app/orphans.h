// SPDX-License-Identifier: GPL-2.0-or-later
// Drafts that ended processes left behind, offered back at start-up.
#pragma once

// Arranges the offer for when the main loop runs, after the window is shown: every orphaned
// draft when the document is untitled and nothing was piped in, the drafts of the document's
// own file when it was named. A draft handed over by the process that started this one
// (further accepted drafts open in processes of their own) is taken without asking.
void orphans_offer_later();

// The environment variable that names a handed-over draft.
constexpr char ORPHANS_HANDOVER_VARIABLE[] = "VELLIT_RECOVER_DRAFT";
