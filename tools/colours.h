#pragma once

// Every colour the pictures are painted in, by what it is the colour of. Gradients list their
// colours from the lit side to the shadowed one unless said otherwise. Pure red is not among them:
// only the probe mark may have it (painting.h).

#include <QColor>

namespace harnvik::pictures {

// Metals and materials shared by many parts.
inline constexpr QColor tin{192, 195, 190};
inline constexpr QColor tinBright{238, 240, 236};
inline constexpr QColor tinDark{118, 122, 118};
inline constexpr QColor gold{212, 172, 82};
inline constexpr QColor goldBright{246, 220, 140};
inline constexpr QColor epoxy{32, 32, 36};
inline constexpr QColor epoxyLight{70, 70, 78};
inline constexpr QColor drillHole{14, 16, 15};
inline constexpr QColor shadow{0, 0, 0, 22}; // one of the layers of a part's soft shadow

// The solder mask of each face, the mask over copper, and the silkscreen.
inline constexpr QColor componentSideMask{28, 104, 52}; // the usual green
inline constexpr QColor componentSideMaskCopper{58, 142, 70};
inline constexpr QColor componentSideSilkscreen{236, 238, 228};
inline constexpr QColor undersideMask{22, 84, 82}; // a bluer, darker green
inline constexpr QColor undersideMaskCopper{46, 122, 112};
inline constexpr QColor undersideSilkscreen{226, 232, 226};

// Solder on an SMD pad, lit to shadowed.
inline constexpr QColor padSolderLit{184, 186, 182};
inline constexpr QColor padSolderShadowed{138, 140, 136};

// Chip passives' bodies.
inline constexpr QColor resistorBody{24, 24, 26};
inline constexpr QColor capacitorBody{176, 140, 92};
inline constexpr QColor ferriteBody{58, 58, 62};

// An aluminium electrolytic capacitor: its sleeve, the minus stripe, the can top and its vent.
inline constexpr QColor electrolyticSleeve{34, 44, 92};
inline constexpr QColor electrolyticStripe{150, 164, 200};
inline constexpr QColor canTopBright{244, 246, 248};
inline constexpr QColor canTop{182, 186, 192};
inline constexpr QColor canTopRim{120, 124, 130};
inline constexpr QColor canVent{104, 108, 114};

// A gull-wing lead lit along its length: where it leaves the body, the shoulder, the bend, the
// foot's lit top, its end.
inline constexpr QColor leadRoot{84, 86, 84};
inline constexpr QColor leadShoulder{246, 247, 245};
inline constexpr QColor leadBend{140, 142, 140};
inline constexpr QColor leadFootLit{240, 241, 239};
inline constexpr QColor leadEnd{206, 208, 204};
inline constexpr QColor leadEdge{84, 86, 84}; // up close, between a lead and its pad's solder
inline constexpr QColor filletShine{250, 250, 246, 90};
inline constexpr QColor filletShineFaded{250, 250, 246, 0};

// Moulded packages.
inline constexpr QColor mouldingEdge{96, 96, 104};  // the lit upper and left edges up close
inline constexpr QColor mouldingStep{74, 74, 82};   // where a TO-220's moulding meets its tab
inline constexpr QColor dimpleSmall{150, 150, 156}; // on a board view, a dimple is a light dot
inline constexpr QColor dimpleDeep{16, 16, 18};
inline constexpr QColor dimpleFloor{22, 22, 25};
inline constexpr QColor dimpleRim{110, 110, 118};
inline constexpr QColor bevelLit{70, 70, 78};
inline constexpr QColor bevelShadowed{44, 44, 50};
inline constexpr QColor dipNotch{12, 12, 14};

// A TO-220's tab, from its left edge to its right, and its screw hole.
inline constexpr QColor tabLeft{150, 154, 156};
inline constexpr QColor tabShine{238, 240, 242};
inline constexpr QColor tabMiddle{186, 190, 194};
inline constexpr QColor tabRight{132, 136, 140};
inline constexpr QColor tabHoleRim{62, 64, 66};

// The pin header's plastic and the socket inside.
inline constexpr QColor headerTop{58, 58, 62};
inline constexpr QColor headerBottom{24, 24, 26};
inline constexpr QColor headerSocket{14, 14, 16};

// The headphone jack: its housing, its barrel lit across, the plug's opening, a moulded ridge.
inline constexpr QColor jackLit{66, 66, 70};
inline constexpr QColor jackShadowed{26, 26, 28};
inline constexpr QColor barrelTop{40, 40, 44};
inline constexpr QColor barrelShine{92, 92, 98};
inline constexpr QColor barrelBottom{22, 22, 24};
inline constexpr QColor barrelOpening{10, 10, 10};
inline constexpr QColor jackRidge{96, 96, 102};

// The crystal's can, lit across, and its pressed rim.
inline constexpr QColor crystalEdge{150, 154, 158};
inline constexpr QColor crystalShine{246, 248, 250};
inline constexpr QColor crystalShadowed{120, 124, 128};
inline constexpr QColor crystalRim{110, 114, 118};

// The shielded inductor: ferrite, the copper winding in its opening, the core.
inline constexpr QColor inductorLit{92, 92, 96};
inline constexpr QColor inductorShadowed{44, 44, 48};
inline constexpr QColor inductorWinding{150, 88, 44};
inline constexpr QColor inductorCore{36, 36, 40};

inline constexpr QColor diodeBand{170, 170, 172}; // the cathode band

// The nut under a regulator's tab, seen on the underside, and its screw.
inline constexpr QColor nutMetal{176, 180, 184};
inline constexpr QColor nutScrew{96, 100, 104};

} // namespace harnvik::pictures
