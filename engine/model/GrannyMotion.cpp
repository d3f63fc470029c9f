#include "engine/model/GrannyMotion.h"

#include "platform/model/Model.h"

bool CGrannyMotion::BindGrannyAnimation(const gr::Animation* animation) {
    m_pgrnAnimation = animation;
    return true;
}

float CGrannyMotion::GetDuration() const { return m_pgrnAnimation ? m_pgrnAnimation->duration : 0.0f; }
