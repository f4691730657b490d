// The samples one input of a sound-chip or synthesizer fuzz target may render. What a render reaches
// depends on the state it starts from, not on its length, so a cap keeps every input cheap.
#ifndef FUZZ_RENDER_BUDGET_H
#define FUZZ_RENDER_BUDGET_H

class RenderBudget {
public:
	explicit RenderBudget(int samples) : _left(samples) {}
	// How much of a render of n samples is left to do; 0 once the budget is spent.
	int take(int n) {
		n = n < _left ? n : _left;
		_left -= n;
		return n;
	}

private:
	int _left;
};

#endif
