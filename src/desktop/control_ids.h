// The main window's control ids (each control's object name) and its menu's command ids: the
// window is built with them, and its tests find the controls by them.
#pragma once

#include "workspace/frontend.h"

// --- Video Control ---
inline constexpr int kIdBrowse = 1001;
inline constexpr int kIdFileName = 1002;
inline constexpr int kIdVideoScreen = 1003;
// Play takes its number from workspace/frontend.h, as Automatic and Manual do below, so a change
// there also changes the object name by which the control is found.
inline constexpr int kIdPlay = kButtonPlay;
inline constexpr int kIdStop = 1006;
// The Baseball page names its edits 1007, 1008 and 1009, so this number and that of kIdScale occur
// there too. An object name identifies a control only within its own window; start a search from
// the right one.
inline constexpr int kIdStep = 1008;
// --- Operation ---
inline constexpr int kIdPrimary = 1012;
inline constexpr int kIdSecondary = 1013;
inline constexpr int kIdDisplay = 1014;
inline constexpr int kIdScale = 1009;
// The arrows beside a number have ids of their own at no fixed distance from the edit: 1051 is 42
// above 1009, 1052 is 16 above 1036 and 1084 directly follows 1083. Use the constants, not
// arithmetic.
inline constexpr int kIdScaleUpDown = 1051;
inline constexpr int kIdClear = 1058;
inline constexpr int kIdCopy = 1059;
inline constexpr int kIdExport = 1111;
// --- Filter ---
inline constexpr int kIdFilterSource = 1020;
inline constexpr int kIdDilation = 1035;
inline constexpr int kIdErosion = 1034;
inline constexpr int kIdFilter = 1040;
inline constexpr int kIdSEWidth = 1036;
inline constexpr int kIdSEWidthUpDown = 1052;
inline constexpr int kIdSEHeight = 1037;
inline constexpr int kIdSEHeightUpDown = 1053;
// --- Analysis ---
inline constexpr int kIdGetImage = 1079;
inline constexpr int kIdFindWhite = 1085;
inline constexpr int kIdFindDiff = 1113;
inline constexpr int kIdFindCand = 1087;
inline constexpr int kIdCompare = 1088;
inline constexpr int kIdSelect = 1117;
inline constexpr int kIdBackupImage = 1089;
inline constexpr int kIdPreTask = 1118;
inline constexpr int kIdPostTask = 1119;
inline constexpr int kIdFineTune = 1112;
inline constexpr int kIdAnalyzeContinuously = 1033;
inline constexpr int kIdFrameNumber = 1081;
inline constexpr int kIdIntensityThreshold = 1083;
inline constexpr int kIdIntensityThresholdUpDown = 1084;
inline constexpr int kIdColorDiffThreshold = 1094;
inline constexpr int kIdColorDiffThresholdUpDown = 1095;
inline constexpr int kIdCompareThreshold = 1102;
inline constexpr int kIdCompareThresholdUpDown = 1103;
inline constexpr int kIdDifferenceThreshold = 1115;
inline constexpr int kIdDifferenceThresholdUpDown = 1116;
// --- Tracing ---
inline constexpr int kIdTraceSource = 1098;
inline constexpr int kIdTracingDisplay = 1099;
inline constexpr int kIdTracingClear = 1104;
// Import, Export and the picture box share 1141, 1139 and 1140 with two labels and the help frame
// of the Baseball page.
inline constexpr int kIdTracingImport = 1141;
inline constexpr int kIdTracingExport = 1139;
inline constexpr int kIdRelate = 1105;
inline constexpr int kIdGetRoute = 1106;
inline constexpr int kIdMakeSpline = 1107;
inline constexpr int kIdGet3D = 1109;
inline constexpr int kIdView3D = 1110;
inline constexpr int kIdResultPicture = 1120;
// --- the bottom row, the information box and the picture ---
inline constexpr int kIdHelp = 57670;
inline constexpr int kIdConfigure = 5;
inline constexpr int kIdAutomatic = kButtonAutomatic;
inline constexpr int kIdManual = kButtonManual;
inline constexpr int kIdInfo = 1097;
inline constexpr int kIdPicture = 1140;

// --- the menu ---
inline constexpr int kMenuOpenVideoFile = 36864;
inline constexpr int kMenuExit = 36865;
inline constexpr int kMenuExportSelectedData = 36868;
inline constexpr int kMenuExportSelectedBitmap = 36869;
inline constexpr int kMenuContent = 36870;
inline constexpr int kMenuAbout = 36871;
// One entry per table of kTableNames and per slot of kDisplaySlotNames, in their order.
inline constexpr int kMenuFirstTable = 37120;
// Entry i of a group has the group's first id plus i, so the third table is 37122. The distance to
// the first table's id leaves room for eight tables, 37120 to 37127; a ninth would take the first
// slot's id, so this start has to move before one is added.
inline constexpr int kMenuFirstBitmap = 37128;
