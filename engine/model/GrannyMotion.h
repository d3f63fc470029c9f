#pragma once
// One animation of a model file, as model instances play it.
namespace gr {
struct Animation;
}

class CGrannyMotion {
public:
    CGrannyMotion() = default;
    virtual ~CGrannyMotion() = default;
    CGrannyMotion(const CGrannyMotion&) = delete;
    CGrannyMotion& operator=(const CGrannyMotion&) = delete;

    // Always true.
    bool BindGrannyAnimation(const gr::Animation* animation);
    // Seconds; 0 before an animation is bound.
    float GetDuration() const;
    const gr::Animation* GetGrannyAnimationPointer() const { return m_pgrnAnimation; }

private:
    const gr::Animation* m_pgrnAnimation = nullptr;
};
