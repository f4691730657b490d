// Function objects: abstract callbacks bound to member functions, small adaptors and the default ordering.
// Functor1/Functor2 objects cross the plug-in interface, so their virtual slot order and field order are
// fixed: destructor, isValid, operator(); object pointer before member function pointer.
#ifndef CORE_FUNC_H
#define CORE_FUNC_H

namespace Common {

// Names the argument and result types of a one-argument function object for the adaptors.
template <class Arg, class Result> struct UnaryFunction {
	typedef Arg ArgumentType;
	typedef Result ResultType;
};

// Names the argument and result types of a two-argument function object for the adaptors.
template <class Arg1, class Arg2, class Result> struct BinaryFunction {
	typedef Arg1 FirstArgumentType;
	typedef Arg2 SecondArgumentType;
	typedef Result ResultType;
};

// Ascending order by the value type's operator<; the default comparison of Common::sort.
template <class T> struct Less : public BinaryFunction<T, T, bool> {
	// True when x must come before y, i.e. x < y.
	bool operator()(const T &x, const T &y) const { return x < y; }
};

// Adaptor calling a one-argument member function on an object pointer passed as first argument.
template <class Result, class Arg, class T> class MemFunc1 : public BinaryFunction<T *, Arg, Result> {
public:
	typedef Result (T::*MemFunc)(Arg);

	explicit MemFunc1(const MemFunc &func) : _func(func) {}

#if defined(__GNUC__) && !defined(__clang__)
// With sanitizers GCC keeps the virtual-call branch of the member pointer call and takes its read of the
// object's first word for a read of uninitialised memory.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
	// Calls the member function on t with v; t must not be null.
	Result operator()(T *t, Arg v) const {
		return (t->*_func)(v);
	}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

private:
	MemFunc _func;
};

// Wraps a one-argument member function so that it can be bound with bind1st.
template <class Result, class Arg, class T> inline MemFunc1<Result, Arg, T> mem_fun(Result (T::*f)(Arg)) {
	return MemFunc1<Result, Arg, T>(f);
}

// Adaptor that fixes the first argument of a two-argument operation (a copy of it is kept).
template <class Op>
class Binder1st : public UnaryFunction<typename Op::SecondArgumentType, typename Op::ResultType> {
public:
	Binder1st(const Op &op, typename Op::FirstArgumentType arg1) : _op(op), _arg1(arg1) {}

	// Calls the operation with the bound first argument and v.
	typename Op::ResultType operator()(typename Op::SecondArgumentType v) const { return _op(_arg1, v); }

private:
	Op _op;
	typename Op::FirstArgumentType _arg1;
};

// Binds t as the first argument of op; a bound object pointer is not owned and must outlive the binder.
template <class Op> inline Binder1st<Op> bind1st(const Op &op, typename Op::FirstArgumentType t) {
	return Binder1st<Op>(op, t);
}

// Applies f to each element of [first, last) in order; returns f in its state after the last call.
template <class In, class Op> inline Op for_each(In first, In last, Op f) {
	while (first != last)
		f(*first++);
	return f;
}

// Abstract one-argument callback; callers test isValid() before calling it.
template <class Arg, class Res> struct Functor1 : public UnaryFunction<Arg, Res> {
	virtual ~Functor1() {}

	// True when the callback can be called.
	virtual bool isValid() const = 0;
	// Runs the callback with v and returns its result.
	virtual Res operator()(Arg v) const = 0;
};

// One-argument callback bound to a member function of an object it does not own.
template <class Arg, class Res, class T> class Functor1Mem : public Functor1<Arg, Res> {
public:
	typedef Res (T::*FuncType)(Arg);

	Functor1Mem(T *t, const FuncType &func) : _t(t), _func(func) {}

	// False when either the object or the member function is missing.
	bool isValid() const override { return _func != 0 && _t != 0; }
	// Calls the member function on the object; the callback must be valid.
	Res operator()(Arg v) const override { return (_t->*_func)(v); }

private:
	T *_t;
	FuncType _func;
};

// Abstract two-argument callback; callers test isValid() before calling it.
template <class Arg1, class Arg2, class Res> struct Functor2 : public BinaryFunction<Arg1, Arg2, Res> {
	virtual ~Functor2() {}

	// True when the callback can be called.
	virtual bool isValid() const = 0;
	// Runs the callback with v1 and v2 and returns its result.
	virtual Res operator()(Arg1 v1, Arg2 v2) const = 0;
};

// Two-argument callback bound to a member function of an object it does not own.
template <class Arg1, class Arg2, class Res, class T> class Functor2Mem : public Functor2<Arg1, Arg2, Res> {
public:
	typedef Res (T::*FuncType)(Arg1, Arg2);

	Functor2Mem(T *t, const FuncType &func) : _t(t), _func(func) {}

	// False when either the object or the member function is missing.
	bool isValid() const override { return _func != 0 && _t != 0; }
	// Calls the member function on the object with v1 and v2; the callback must be valid.
	Res operator()(Arg1 v1, Arg2 v2) const override { return (_t->*_func)(v1, v2); }

private:
	T *_t;
	FuncType _func;
};

} // End of namespace Common

#endif
