// ReportCheckError: how a step of the check cycle reports a failure (codes 106, 113: a notice
// and the end of the cycle; 109-112: bank pages of Numbers3, Numbers4, MiniLOTO, LOTO6, silent).
#pragma once

namespace tivoran {

void ReportCheckError(int code, int detail);

}  // namespace tivoran
