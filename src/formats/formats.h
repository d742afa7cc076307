// The stampers, one per module format.
#pragma once

#include "modules/stamper.h"

namespace plix {

const Stamper& mod_stamper();
const Stamper& s3m_stamper();
const Stamper& xm_stamper();
const Stamper& mtm_stamper();
const Stamper& six69_stamper();
const Stamper& ult_stamper();
const Stamper& dmf_stamper();

}  // namespace plix
