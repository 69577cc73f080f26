/*
 * Tests the wheel-force solvers from RollingForces.h against the rolling-without-sliding equations
 * written out here as seven residuals. Each case builds a Geometry, changes it with the case's
 * lambda and passes the same numbers to StraightRollingForces or SteeredRollingForces.
 * SolveDirectly then solves the equations independently as a linear system. The steered form fills
 * a work array that LeastSquaresWheelForces must read afterwards, so the tests call
 * SteeredRollingForces first.
 */
#include "physics/RollingForces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

// Wheel 0 sits at (x0, z0) and wheel 1 at (x1, z1); wheels 2 and 3 mirror them to -z. The default
// levers rhoF and rhoB are negative, and the upside-down case makes them positive.
struct Geometry {
    double x0 = 1.5, z0 = 0.8, x1 = -1.5, z1 = 0.8;
    double gx = 0.0, gz = 0.0;
    double rhoF = -0.4, rhoB = -0.4;
    double mass = 1280.0, iy = 2234.4, jf = 1.6, jb = 1.6;
};

// With every delta 0 and k 0 the motion is straight, which is the form StraightRollingForces
// solves.
struct Motion {
    double delta[4] = {};  // rolling directions of the wheels
    double k = 0.0;        // alpha = k a
};

// The seven equations of rolling without sliding, written as residuals (0 when satisfied).
std::array<double, 7> Residuals(const Geometry& g, const Motion& m, const double t[4], const Vector3d f[4], double a)
{
    // Wheel order 0..3 is front, back, back, front, matching the mirrored z signs in wz.
    const double wx[4] = {g.x0, g.x1, g.x1, g.x0};
    const double wz[4] = {g.z0, g.z1, -g.z1, -g.z0};
    const double rho[4] = {g.rhoF, g.rhoB, g.rhoB, g.rhoF};
    const double j[4] = {g.jf, g.jb, g.jb, g.jf};
    // The angular acceleration is tied to a through k, and the lateral acceleration of the centre
    // is alpha times x1.
    const double alpha = m.k * a, az = alpha * g.x1;
    std::array<double, 7> r{};
    // Residuals 0 and 1 are Newton's law along x and z, and residual 2 is the turning balance
    // about the centre.
    r[0] = g.mass * a - g.mass * g.gx;
    r[1] = g.mass * az - g.mass * g.gz;
    r[2] = g.iy * alpha;
    for (int i = 0; i < 4; ++i) {
        r[0] -= f[i].x;
        r[1] -= f[i].z;
        r[2] -= wz[i] * f[i].x - wx[i] * f[i].z;
        const double c = std::cos(m.delta[i]), s = std::sin(m.delta[i]);
        // The acceleration of the contact point, projected onto the wheel's rolling direction
        // delta.
        const double along = (a + alpha * wz[i]) * c + (az - alpha * wx[i]) * s;
        // The force along the rolling direction must equal (torque minus wheel inertia times
        // spin-up) divided by the lever rho.
        r[3 + i] = f[i].x * c + f[i].z * s - (t[i] - j[i] * along / rho[i]) / rho[i];
    }
    return r;
}

// Solves the equations for 7 chosen unknowns (the rest of the forces 0) by probing the residuals
// (they are linear) and Gauss-Jordan elimination with full pivoting in long double.
struct DirectSolution {
    Vector3d forces[4];
    double a = 0.0;
};

// Unknowns outside unknownForces stay zero. Exactly six forces plus a are solved, so the seven
// equations form a square system.
DirectSolution SolveDirectly(const Geometry& g, const Motion& m, const double t[4],
                             const std::array<std::pair<int, int>, 6>& unknownForces)
{
    // Unknown u: 0-5 the listed (wheel, component 0 = x / 2 = z) force values, 6 the acceleration.
    auto evaluate = [&](const std::array<long double, 7>& u) {
        Vector3d f[4];
        for (int k = 0; k < 6; ++k)
            f[unknownForces[k].first][unknownForces[k].second] = static_cast<double>(u[k]);
        return Residuals(g, m, t, f, static_cast<double>(u[6]));
    };
    std::array<long double, 7> zero{};
    // The residuals are affine in u, so the residual at zero is the constant term and the right
    // side is its negation.
    const auto base = evaluate(zero);
    long double mat[7][8];
    // Column c is the residual at the unit vector e_c minus the base, which gives the exact
    // coefficients of unknown c.
    for (int c = 0; c < 7; ++c) {
        std::array<long double, 7> e{};
        e[c] = 1.0L;
        const auto col = evaluate(e);
        for (int r = 0; r < 7; ++r)
            mat[r][c] = static_cast<long double>(col[r]) - base[r];
    }
    for (int r = 0; r < 7; ++r)
        mat[r][7] = -static_cast<long double>(base[r]);
    // Column swaps reorder the unknowns, and order records which unknown now sits in each column.
    int order[7] = {0, 1, 2, 3, 4, 5, 6};
    // Full pivoting takes the largest remaining entry in the lower-right block as pivot. This
    // keeps the elimination stable when some forces are far larger than others.
    for (int p = 0; p < 7; ++p) {
        int br = p, bc = p;
        for (int r = p; r < 7; ++r)
            for (int c = p; c < 7; ++c)
                if (std::fabs(mat[r][c]) > std::fabs(mat[br][bc])) {
                    br = r;
                    bc = c;
                }
        for (int c = 0; c < 8; ++c)
            std::swap(mat[p][c], mat[br][c]);
        for (int r = 0; r < 7; ++r)
            std::swap(mat[r][p], mat[r][bc]);
        std::swap(order[p], order[bc]);
        // Gauss-Jordan clears every other row, not only those below, so the matrix ends up
        // diagonal and needs no back substitution.
        for (int r = 0; r < 7; ++r) {
            if (r == p)
                continue;
            long double f = mat[r][p] / mat[p][p];
            for (int c = p; c < 8; ++c)
                mat[r][c] -= f * mat[p][c];
        }
    }
    std::array<long double, 7> u{};
    for (int p = 0; p < 7; ++p)
        u[order[p]] = mat[p][7] / mat[p][p];
    DirectSolution s;
    for (int k = 0; k < 6; ++k)
        s.forces[unknownForces[k].first][unknownForces[k].second] = static_cast<double>(u[k]);
    s.a = static_cast<double>(u[6]);
    return s;
}

// Residual 0 solved for a: the x-acceleration is gravity plus the summed x-forces over the mass.
double AccelerationFrom(const Geometry& g, const Vector3d f[4])
{
    return g.gx + (f[0].x + f[1].x + f[2].x + f[3].x) / g.mass;
}

struct Case {
    const char* name;
    double torques[4];
    std::function<void(Geometry&)> change;
};

// Each lambda changes the default Geometry before use, and the empty lambda keeps the defaults.
const Case kForceCases[] = {
    {"back-wheel drive on level ground", {0, -800, -800, 0}, [](Geometry&) {}},
    {"braking every wheel on a slope", {300, 250, 250, 300}, [](Geometry& g) { g.gx = -1.2; }},
    {"uneven torques with sideways gravity", {120, -900, -400, 60}, [](Geometry& g) { g.gz = 0.7; }},
    {"unequal wheels and wheelbase", {-50, -600, -650, 40},
     [](Geometry& g) {
         g.x0 = 1.2;
         g.x1 = -1.8;
         g.z1 = 0.9;
         g.rhoF = -0.45;
         g.rhoB = -0.35;
         g.jf = 2.0;
         g.jb = 1.1;
         g.gx = 0.3;
         g.gz = -0.4;
     }},
    {"upside down (levers +radius)", {0, -800, -800, 0},
     [](Geometry& g) {
         g.rhoF = 0.4;
         g.rhoB = 0.4;
     }},
};

void ExpectNear(const Vector3d& a, const Vector3d& b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(RollingForces, StraightFormMatchesADirectSolutionOfItsEquations)
{
    for (const Case& c : kForceCases) {
        Geometry g;
        c.change(g);
        Vector3d forces[4];
        // The straight form puts no lateral force on wheels 2 and 3, which matches the direct
        // solution's choice of unknowns.
        StraightRollingForces(forces, c.torques, g.x0, g.z0, g.x1, g.z1, g.gx, g.gz, g.rhoF, g.rhoB, g.mass, g.jf, g.jb);
        // Unknowns: the four rolling forces and the lateral forces of wheels 0 and 1.
        const DirectSolution direct = SolveDirectly(g, Motion{}, c.torques, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 2}, {1, 2}}});
        for (int i = 0; i < 4; ++i)
            ExpectNear(forces[i], direct.forces[i], 1e-8, c.name);
        EXPECT_NEAR(AccelerationFrom(g, forces), direct.a, 1e-12) << c.name;
        EXPECT_EQ(forces[2].z, 0.0) << c.name;
        EXPECT_EQ(forces[3].z, 0.0) << c.name;
        // With az zero in straight motion, residual 1 leaves only the lateral forces balancing
        // gravity's z part.
        EXPECT_NEAR(forces[0].z + forces[1].z, -g.mass * g.gz, 1e-9) << c.name;
    }
}

TEST(RollingForces, SteeredFormMatchesADirectSolutionAndItsLeastSquaresChoice)
{
    for (double d0 : {0.3, -0.25, 0.0011, 1.2}) {
        for (const Case& c : kForceCases) {
            Geometry g;
            c.change(g);
            double work[kRollingWorkSize];
            // The d0 values cover a gentle turn, opposite steering, an almost straight angle
            // (0.0011) and a sharp one (1.2).
            ASSERT_TRUE(SteeredRollingForces(work, c.torques, g.x0, g.z0, g.x1, g.z1, g.gx, g.gz, g.rhoF, g.rhoB, g.mass,
                                             g.iy, g.jf, g.jb, d0));
            Motion m;
            const double wheelbase = g.x0 - g.x1;
            // Wheel 3's angle follows from wheel 0's through c3, and k links alpha to a; both
            // mirror the steered geometry the solver is checked against.
            const double c3 = 1 / std::tan(d0) + 2 * g.z0 / wheelbase;
            m.delta[0] = d0;
            m.delta[3] = std::atan(1 / c3);
            m.k = -std::sin(d0) / (g.z0 * std::sin(d0) + wheelbase * std::cos(d0));
            // The particular solution: Fx3 = 0, Fz2 = 0.
            const DirectSolution direct =
                SolveDirectly(g, m, c.torques, {{{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {3, 2}}});
            Vector3d w[4];
            for (int i = 0; i < 4; ++i) {
                // The work array holds the particular solution as x, y and z blocks of four.
                w[i] = {work[i], work[4 + i], work[8 + i]};
                ExpectNear(w[i], direct.forces[i], 1e-7 * (1 + Length(direct.forces[i])), c.name);
            }
            Vector3d forces[4];
            LeastSquaresWheelForces(forces, work);
            const double a = AccelerationFrom(g, forces);
            // Both a and every residual are checked, after the least-squares step has picked its
            // own mix of forces.
            EXPECT_NEAR(a, direct.a, 1e-9) << c.name << " the acceleration does not depend on the least-squares step";
            for (double r : Residuals(g, m, c.torques, forces, a))
                EXPECT_NEAR(r, 0.0, 1e-7) << c.name << " " << d0;
            // Adding the null patterns changes no equation; the chosen mix has the least squares.
            double best = 0.0;
            for (int i = 0; i < 4; ++i)
                best += Dot(forces[i], forces[i]);
            // Work entries 12-15 and 20-23 are the x and z parts of one null pattern, and 24-27
            // and 32-35 those of the other. Adding any multiple leaves every residual at zero.
            Vector3d shifted[4];
            for (int i = 0; i < 4; ++i)
                shifted[i] = forces[i] + Vector3d{work[12 + i], 0, work[20 + i]} * 3.0 - Vector3d{work[24 + i], 0, work[32 + i]} * 2.0;
            for (double r : Residuals(g, m, c.torques, shifted, a))
                EXPECT_NEAR(r, 0.0, 1e-7) << c.name;
            // Small steps along either pattern or both must raise the sum of squares, so the
            // chosen forces are the minimum.
            for (auto [dp, dq] : {std::pair{1e-3, 0.0}, {-1e-3, 0.0}, {0.0, 1e-3}, {0.0, -1e-3}, {1e-3, -1e-3}}) {
                double sum = 0.0;
                for (int i = 0; i < 4; ++i) {
                    Vector3d v = forces[i] + Vector3d{work[12 + i], 0, work[20 + i]} * dp +
                                 Vector3d{work[24 + i], 0, work[32 + i]} * dq;
                    sum += Dot(v, v);
                }
                EXPECT_GT(sum, best) << c.name;
            }
        }
    }
}

TEST(RollingForces, NoTorqueAndNoGravityGiveNoForce)
{
    const double none[4] = {0, 0, 0, 0};
    Geometry g;
    Vector3d forces[4];
    StraightRollingForces(forces, none, g.x0, g.z0, g.x1, g.z1, 0, 0, g.rhoF, g.rhoB, g.mass, g.jf, g.jb);
    for (const Vector3d& f : forces)
        EXPECT_EQ(Length(f), 0.0);
    double work[kRollingWorkSize];
    // The steered path is checked at 0.4 with a tolerance instead of exactly, since its work goes
    // through the null patterns.
    ASSERT_TRUE(SteeredRollingForces(work, none, g.x0, g.z0, g.x1, g.z1, 0, 0, g.rhoF, g.rhoB, g.mass, g.iy, g.jf, g.jb, 0.4));
    LeastSquaresWheelForces(forces, work);
    for (const Vector3d& f : forces)
        EXPECT_NEAR(Length(f), 0.0, 1e-12);
}

// Defaults with gx -0.5 and t 200: a = (-640 + 200*4/-0.4) / (1280 + 4*1.6/0.16) = -2640 / 1320 =
// -2, and the rolling forces sum to 1280 * (-2 + 0.5) = -1920.
TEST(RollingForces, StraightFormHandWorkedCases)
{
    Geometry g;
    // Equal wheels and torques: a = (M gx + 4 T / rho) / (M + 4 J / rho^2).
    const double t = 200.0;
    const double equal[4] = {t, t, t, t};
    g.gx = -0.5;
    Vector3d forces[4];
    StraightRollingForces(forces, equal, g.x0, g.z0, g.x1, g.z1, g.gx, 0, g.rhoF, g.rhoB, g.mass, g.jf, g.jb);
    const double a = (g.mass * g.gx + 4 * t / g.rhoF) / (g.mass + 4 * g.jf / (g.rhoF * g.rhoF));
    EXPECT_NEAR(AccelerationFrom(g, forces), a, 1e-12);
    double rolling = 0.0;
    for (const Vector3d& f : forces)
        rolling += f.x;
    EXPECT_NEAR(rolling, g.mass * (a - g.gx), 1e-9);
    // Matched left and right torques without sideways gravity need no lateral force.
    EXPECT_EQ(forces[0].z, 0.0);
    EXPECT_EQ(forces[1].z, 0.0);
    // Drive D on each back wheel enters as T = -D: the car accelerates, the back wheels push forward.
    const double drive[4] = {0, -500, -500, 0};
    // With rho -0.4, T = -500 gives T / rho = +1250 on each back wheel.
    StraightRollingForces(forces, drive, g.x0, g.z0, g.x1, g.z1, 0, 0, g.rhoF, g.rhoB, g.mass, g.jf, g.jb);
    EXPECT_GT(AccelerationFrom(g, forces), 0.0);
    EXPECT_GT(forces[1].x, 0.0);
    EXPECT_GT(forces[2].x, 0.0);
    // A front wheel with zero torque carries -j a / rho^2, which is negative whenever a is
    // positive.
    EXPECT_LT(forces[0].x, 0.0);  // the front wheels' spin-up holds back a little
}

TEST(RollingForces, SteeredFormRefusesDegenerateAngles)
{
    const double drive[4] = {0, -500, -500, 0};
    Geometry g;
    double work[kRollingWorkSize];
    // At d0 = 0 the straight-line case has no finite turning centre, so the steered form must
    // return false.
    EXPECT_FALSE(SteeredRollingForces(work, drive, g.x0, g.z0, g.x1, g.z1, 0, 0, g.rhoF, g.rhoB, g.mass, g.iy, g.jf,
                                      g.jb, 0.0));
    // Wheel 0 turned so far that the turning centre lies at the centre of mass' side.
    const double d0 = std::atan2(-(g.x0 - g.x1), g.z0);
    // This d0 makes z0 sin d0 + wheelbase cos d0 zero, the denominator of k in the steered test.
    EXPECT_FALSE(SteeredRollingForces(work, drive, g.x0, g.z0, g.x1, g.z1, 0, 0, g.rhoF, g.rhoB, g.mass, g.iy, g.jf,
                                      g.jb, d0));
}

}  // namespace
